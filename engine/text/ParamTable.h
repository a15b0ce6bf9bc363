#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Lro
{

// One row of the parameter table. The row index is the parameter index everywhere: value arrays,
// host parameters, snapshots, programs and patch files.
struct ParamSpec
{
    const char* id;    // stored in plug-in states and patch files and used by host automation: never rename
    const char* name;
    const char* group; // "strike", "motion", "string", "env", "filter" or "fx"
    float min;
    float max;
    float def;
    bool logSkew;      // host range skewed so that its middle is the geometric mean of min and max
    bool integer;
    const char* unit;
};

constexpr int numParams = 80;

extern const ParamSpec paramSpecs[numParams];

// Rows that the processor and the engine address by name.
namespace Row
{
    enum : int
    {
        partials = 0, tilt, oddEven, pluck, stretch, sieve, seed, fFreq, fGain, fWidth,
        morph, morphTime, velMorph, otPitch, curveDepth, track, detune, velPitch, otLevel, velLevel,
        noise, attack, decay, bow, direct, dethump, lines, spread, lineWidth, couple,
        swirl, drift, driftRate, edge, bite, tunnel, tune2, tune3, tune4, move2,
        move3, move4, lfoARate, lfoAAmt, lfoBRate, lfoBAmt, t60, damp, vibDepth, vibRate,
        vibDelay, glide, glideHold, glideTime, bendRange, mA, mD, mS, mR, cutoff,
        res, keyTrack, filterCurveDepth, envAmt, velAmt, vA, vD, vS, vR, volVel,
        level, chorusMix, chorusDepth, chorusRate, size, rdamp, tailShift, width, mix, master
    };
}

// The value of row 5 (sieve) indexes this list. Built during static initialisation, one copy
// for the whole program.
inline const juce::StringArray partialSetNames { "All", "Odd only", "Every third",
                                                 "Octaves + fifths", "Primes", "Random set" };

// The 80 host parameters in row order, so that the host's parameter index equals the table row.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// The display text of a value of a row, used by hosts and by the editor's controls.
juce::String formatParamValue (int row, float value);

// Reads what formatParamValue writes for the row ("3.5 kHz", "1.00 s", "50% lock", "free",
// "±2 semitones", a partial-set name), so that typing back a displayed text gives its value.
// A plain number reads as JUCE's default conversion reads it, without its overflow on huge exponents.
// Never gives a value that is not finite: an infinity (or a pitch at or below 0 Hz) gives the nearer
// end of the row's range, and text that reads as not-a-number gives `fallback`. The host parameters
// pass their current value, so such text leaves them as they are.
float paramValueFromText (int row, const juce::String& text, float fallback);

// Skew of a logarithmic row's host range: the normalised middle 0.5 maps to sqrt(min * max).
float logSkewFor (const ParamSpec& spec);

} // namespace Lro
