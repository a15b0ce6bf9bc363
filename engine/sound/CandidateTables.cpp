/*
 * Holds the ranges, chances and weights that shape a random sound, as constant arrays written in
 * the DrawNotation shorthand. A by-character entry names a row and gives seven draws, picked by
 * column; a shared entry gives one. drawRows walks a table from top to bottom with a single random
 * source, so the order of entries is also the order in which random numbers are spent. Moving an
 * entry changes the sounds a given seed produces, even with the numbers untouched.
 */
#include "engine/sound/CandidateTables.h"

// The numbers below are the designers' and are checked against their tables by a test: change them
// there first.
namespace Lro
{

using namespace DrawNotation;

namespace
{
    // Repeated entries act as weights: 1 and 3 come up a quarter of the time each, 2 half the
    // time.
    constexpr float oneToThree[] { 1, 2, 2, 3 };
    constexpr float twoOrThree[] { 2, 3 };
    // Gives 3 two times in three.
    constexpr float mostlyThree[] { 2, 3, 3 };
    constexpr float oneOrTwo[] { 1, 2 };
    constexpr float mostlyTwo[] { 1, 2, 2 };
    constexpr float mostlyAll[] { 0, 0, 0, 1, 2, 3, 4, 5 }; // "All" three times as likely as each other set
} // namespace

// Columns of every table by character: Pluck, Bowed, Pad, Bell, Bass, Lead, Wild.

const std::array<ToneChoices, numDrawnCharacters> strikeTones { {
    { { "Soft", "Bowed", "Hollow", "Reed", "Glass", customSpectrumChoice }, 6 },
    { { "Bowed", "Hollow", "Reed", "Vowel" }, 4 },
    { { "Soft", "Hollow", "Vowel", "Bowed", customSpectrumChoice }, 5 },
    { { "Bell", "Glass", "Primes" }, 3 },
    { { "Bowed", "Reed", "Hollow", "Soft" }, 4 },
    { { "Reed", "Bowed", "Primes", "Hollow", "Vowel" }, 5 },
    { { "Primes", "Glass", customSpectrumChoice, "Reed", "Bell", customSpectrumChoice }, 6 },
} };

// In the stretch row, keep() holds on to the stretch that came with the tone, so this table must
// be drawn after it. Bell always draws a new one. Wild nests two chances: half the time up to
// 0.15, a tenth of the time up to 0.03, and otherwise the tone's own.
const std::array<CharacterDraw, 7> strikeByCharacter { {
    { Row::tilt, { U (-6, 4), U (-6, 4), U (-6, 4), U (-3, 6), U (-6, 4), U (-6, 4), U (-3, 6) } },
    { Row::stretch,
      { chance (20, U (0, 0.03f), keep()), chance (20, U (0, 0.03f), keep()), chance (20, U (0, 0.03f), keep()),
        U (0.04f, 0.2f), chance (20, U (0, 0.03f), keep()), chance (20, U (0, 0.03f), keep()),
        chance (50, U (0, 0.15f), chance (20, U (0, 0.03f), keep())) } },
    { Row::track, { U (0.7f, 1), U (0.5f, 1), U (0.3f, 1), U (0.8f, 1), U (0.85f, 1), U (0.5f, 1), U (0, 1) } },
    { Row::noise,
      { U (0.1f, 0.5f), U (0.15f, 0.5f), U (0, 0.3f), U (0, 0.15f), U (0.05f, 0.3f), U (0, 0.3f), U (0, 0.6f) } },
    { Row::attack, { L (1, 12), L (10, 200), L (10, 300), L (1, 8), L (1, 12), L (2, 40), L (1, 120) } },
    { Row::decay, { L (2, 30), L (3, 60), L (3, 60), L (3, 60), L (3, 60), L (3, 60), L (3, 60) } },
    { Row::bow,
      { value (0), U (0.35f, 0.85f), U (0.2f, 0.7f), value (0), chance (30, U (0.2f, 0.5f), value (0)),
        U (0.2f, 0.7f), U (0, 0.8f) } },
} };

// value (0) is not the same as leaving a row out: it wipes what the snapshot held, so curveDepth
// always ends at 0, and velPitch does four times in five.
const std::array<RowDraw, 7> strikeForAll { {
    { Row::otPitch, U (3.5f, 6) },
    { Row::curveDepth, value (0) },
    { Row::velPitch, chance (20, U (0, 0.4f), value (0)) },
    { Row::otLevel, U (0.6f, 1) },
    { Row::velLevel, U (0.2f, 0.7f) },
    { Row::direct, chance (15, U (0, 0.3f), value (0)) },
    { Row::dethump, L (30, 200) },
} };

// Drawn only when the formant chance succeeds. The log law spreads fFreq evenly by ratio, so half
// the draws fall below about 949, the geometric middle of 300 and 3000.
const std::array<RowDraw, 3> strikeFormant { {
    { Row::fGain, U (6, 18) },
    { Row::fFreq, L (300, 3000) },
    { Row::fWidth, U (0.3f, 1) },
} };

// These chances apply within the 30% of strikes that morph at all, so a nonzero morphTime turns up
// in 21% of them and a nonzero velMorph in 12%.
const std::array<RowDraw, 3> strikeMorph { {
    { Row::morph, U (0.4f, 1) },
    { Row::morphTime, chance (70, L (200, 3000), value (0)) },
    { Row::velMorph, chance (40, U (0.2f, 0.6f), value (0)) },
} };

const std::array<float, numDrawnCharacters> detunePercent { 20, 20, 20, 20, 20, 20, 50 };
// Each entry is as likely as one whole fine offset draw, so adding an interval makes fine detuning
// rarer.
const std::array<float, 6> detuneIntervals { -1200, -700, -500, 500, 700, 1200 };
const Law detuneFine = U (-40, 40);

// Filled by position, in the order count, exponent, barShape, firstBarFloor, sieve, seed. An
// exponent of 0 lets high partials be as strong as low ones, while 1.1 scales bar 8 to about a
// tenth. Raising r to 1.6 favours weak bars, with a mean of about 0.38 before the slope.
const CustomSpectrumDraws customSpectrum { U (8, 32), U (0, 1.1f), 1.6f, 0.5f, pick (mostlyAll), U (1, 99) };

// The edge ranges also steer bite, which switches law at 0.3: Pluck and Bell stay below it, Lead
// and Wild above, while Bowed, Pad and Bass can land on either side.
const std::array<CharacterDraw, 6> stringByCharacter { {
    { Row::t60, { L (2, 15), L (1.5f, 8), L (4, 30), L (6, 25), L (1, 6), L (1, 5), L (0.8f, 10) } },
    { Row::damp,
      { U (0, 0.25f), U (0, 0.2f), U (0, 0.2f), U (0, 0.05f), U (0.05f, 0.35f), U (0, 0.2f), U (0, 0.2f) } },
    { Row::edge, { U (0, 0.25f), U (0.2f, 0.7f), U (0, 0.35f), U (0, 0.2f), U (0, 0.85f), U (0.4f, 1), U (0.7f, 1) } },
    { Row::vibDepth, { U (0, 6), U (5, 25), U (0, 12), U (0, 6), U (0, 6), U (5, 25), U (0, 40) } },
    // Wild moves its shapes twice as far.
    { Row::lfoAAmt,
      { U (0, 0.25f), U (0, 0.25f), U (0, 0.25f), U (0, 0.25f), U (0, 0.25f), U (0, 0.25f), U (0, 0.5f) } },
    { Row::lfoBAmt,
      { chance (50, U (0, 0.25f), value (0)), chance (50, U (0, 0.25f), value (0)),
        chance (50, U (0, 0.25f), value (0)), chance (50, U (0, 0.25f), value (0)),
        chance (50, U (0, 0.25f), value (0)), chance (50, U (0, 0.25f), value (0)),
        chance (50, U (0, 0.5f), value (0)) } },
} };

// Each tune and move row gets its own draw, so the rows differ from one another; each move row is
// 0 about half the time.
const std::array<RowDraw, 11> stringForAll { {
    { Row::tunnel, L (4, 40) },
    { Row::tune2, U (-5, 5) },
    { Row::tune3, U (-5, 5) },
    { Row::tune4, U (-5, 5) },
    { Row::move2, chance (50, U (0, 1.5f), value (0)) },
    { Row::move3, chance (50, U (0, 1.5f), value (0)) },
    { Row::move4, chance (50, U (0, 1.5f), value (0)) },
    { Row::lfoARate, L (0.3f, 4) },
    { Row::lfoBRate, L (0.3f, 4) },
    { Row::vibRate, U (4, 6.5f) },
    { Row::vibDelay, U (150, 700) },
} };

// Both laws start at 0, so a high edge permits a strong bite without forcing one.
const Law biteAboveEdge = U (0, 0.5f);
const Law biteBelowEdge = U (0, 0.15f);

// The chance of any glide, by column. The hold chance below applies only once a glide is drawn, so
// a Lead glides half the time and holds in about 15% of its draws.
const std::array<float, numDrawnCharacters> glidePercent { 8, 8, 8, 8, 25, 50, 40 };
// Sizes only, kept positive: drawGlide adds the sign, so a negative bound here would turn a Bass
// glide the other way.
const Law bassGlide = U (50, 150);
const Law otherGlide = U (50, 300);
const Draw glideTime = L (30, 200);
const Draw glideHold = chance (30, U (0, 120), value (0));

// One line comes up a quarter of the time for Pluck, half for Bass and a third for Lead, and
// applyPostRules then zeroes the spread and couple drawn here. The other characters always get two
// or three lines.
const std::array<CharacterDraw, 7> motionByCharacter { {
    { Row::lines,
      { pick (oneToThree), pick (twoOrThree), pick (mostlyThree), pick (twoOrThree), pick (oneOrTwo),
        pick (mostlyTwo), pick (twoOrThree) } },
    { Row::spread, { U (2, 9), U (3, 12), U (5, 15), U (2, 7), U (1, 5), U (3, 12), U (8, 25) } },
    { Row::lineWidth, { U (0.4f, 1), U (0.4f, 1), U (0.4f, 1), U (0.4f, 1), U (0.1f, 0.4f), U (0.4f, 1), U (0.4f, 1) } },
    { Row::couple,
      { chance (40, U (0, 0.35f), value (0)), chance (40, U (0, 0.35f), value (0)),
        chance (40, U (0, 0.35f), value (0)), chance (40, U (0, 0.35f), value (0)),
        chance (40, U (0, 0.35f), value (0)), U (0, 0.5f), U (0.3f, 0.8f) } },
    { Row::swirl,
      { chance (25, U (0, 0.3f), value (0)), chance (25, U (0, 0.3f), value (0)),
        chance (50, U (0.1f, 0.5f), value (0)), chance (25, U (0, 0.3f), value (0)),
        chance (25, U (0, 0.3f), value (0)), chance (25, U (0, 0.3f), value (0)), U (0.2f, 0.8f) } },
    { Row::drift, { U (0, 0.4f), U (0, 0.4f), U (0.3f, 0.9f), U (0, 0.4f), U (0, 0.4f), U (0, 0.4f), U (0.3f, 0.9f) } },
    { Row::driftRate,
      { L (0.1f, 1.5f), L (0.1f, 1.5f), L (0.1f, 1.5f), L (0.1f, 1.5f), L (0.1f, 1.5f), L (0.1f, 1.5f),
        L (0.1f, 1.5f) } },
} };

// For vS, Pluck's chance leads to the zero: half its sounds have no sustain and the rest at most
// 0.3. Bell has none at all, which is why applyPostRules exempts these two from its bowed sustain.
// The time rows use log laws, so short and long times are equally represented by ratio: half of
// Pad's attacks fall below about 866.
const std::array<CharacterDraw, 7> shapeByCharacter { {
    { Row::vA, { L (1, 8), L (60, 500), L (300, 2500), L (1, 5), L (1, 15), L (2, 60), L (1, 800) } },
    { Row::vD,
      { L (800, 4000), L (200, 1500), L (500, 3000), L (2000, 8000), L (300, 2000), L (200, 1500), L (200, 4000) } },
    { Row::vS,
      { chance (50, value (0), U (0, 0.3f)), U (0.6f, 0.95f), U (0.6f, 1), value (0), U (0.4f, 0.9f), U (0.6f, 1),
        U (0.3f, 1) } },
    { Row::vR,
      { L (300, 2000), L (300, 1500), L (1200, 4000), L (1500, 5000), L (100, 600), L (150, 900), L (300, 3000) } },
    { Row::mA, { L (5, 1500), L (5, 1500), L (200, 2500), L (5, 1500), L (5, 1500), L (5, 1500), L (5, 1500) } },
    { Row::cutoff,
      { L (2500, 14000), L (1500, 9000), L (1200, 6000), L (2500, 14000), L (500, 2500), L (1500, 9000),
        L (1500, 9000) } },
    { Row::res, { U (0, 0.4f), U (0, 0.4f), U (0, 0.4f), U (0, 0.4f), U (0, 0.4f), U (0, 0.7f), U (0, 0.7f) } },
} };

// Shares no row with the table above, so neither overwrites the other. filterCurveDepth is always
// set to 0, whatever the snapshot held.
const std::array<RowDraw, 8> shapeForAll { {
    { Row::mD, L (100, 3000) },
    { Row::mS, U (0, 1) },
    { Row::mR, L (200, 3000) },
    { Row::keyTrack, U (0.3f, 1) },
    { Row::filterCurveDepth, value (0) },
    { Row::envAmt, U (0, 2.5f) },
    { Row::velAmt, U (0, 2) },
    { Row::volVel, U (0.3f, 0.8f) },
} };

// Bass has the lowest ranges for chorusMix, size and mix, and its mix never exceeds 0.2, whereas
// Pad's starts at 0.35. Wild differs from Pluck only in tailShift.
const std::array<CharacterDraw, 4> effectsByCharacter { {
    { Row::chorusMix,
      { U (0.25f, 0.8f), U (0.25f, 0.8f), U (0.25f, 0.8f), U (0.25f, 0.8f), U (0, 0.3f), U (0.25f, 0.8f),
        U (0.25f, 0.8f) } },
    { Row::size,
      { U (0.3f, 0.8f), U (0.3f, 0.8f), U (0.5f, 0.95f), U (0.5f, 0.95f), U (0.1f, 0.4f), U (0.3f, 0.8f),
        U (0.3f, 0.8f) } },
    { Row::tailShift, { U (2, 12), U (2, 12), U (2, 12), U (2, 12), U (2, 12), U (2, 12), U (5, 25) } },
    { Row::mix,
      { U (0.15f, 0.45f), U (0.15f, 0.45f), U (0.35f, 0.6f), U (0.3f, 0.55f), U (0.05f, 0.2f), U (0.15f, 0.45f),
        U (0.15f, 0.45f) } },
} };

// Drawn after the by-character rows, with the same ranges for all seven characters and no chances,
// so all four rows change on each draw.
const std::array<RowDraw, 4> effectsForAll { {
    { Row::chorusDepth, U (1, 5) },
    { Row::chorusRate, L (0.15f, 1) },
    { Row::rdamp, U (0.2f, 0.7f) },
    { Row::width, U (0.6f, 1) },
} };

// Lies wholly above bowedSustainFloor, so a replaced sustain meets the rule that called for it.
// Keep it so when changing either number.
const Law bowedSustain = U (0.5f, 0.9f);

} // namespace Lro
