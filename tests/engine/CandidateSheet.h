/*
 * Holds the randomiser's expected draws as text cells and turns a cell into an Lro::Draw that
 * tests can compare with the program's own tables. The tables are plain constants, and a cell
 * stays a string until parseDraw reads it. parseDraw peels off a leading percent clause, calls
 * itself on what follows the "else", and hands single laws to parseLaw, which leaves bracketed
 * number lists to numbersIn. No state is kept between calls. A missing closing bracket, or a
 * percent clause without its "else", throws std::invalid_argument instead of giving some default
 * draw.
 */
#pragma once

#include "engine/sound/CandidateTables.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

// The sound designers' sheet for the randomiser, in their own notation, copied here cell by cell: the
// data the generators read must say exactly the same, and what the generators draw must stay inside
// what a cell allows.
//   U(a, b) uniform, L(a, b) log-uniform, a plain number, Pick{...}, "p%: X else Y", "unchanged".
namespace CandidateSheet
{

// Columns Pluck, Bowed, Pad, Bell, Bass, Lead, Wild.
struct Row
{
    // Matched by exact text against the ids in Lro::paramSpecs, so a misspelt id shows up when the
    // tests run, not when they compile.
    const char* id;
    // Write all seven: a shorter list still compiles but leaves null pointers at the end, and no
    // std::string may be built from those.
    std::array<const char*, 7> cells;
};

// A parameter whose draw does not depend on the character, so one cell stands for all seven
// columns.
struct Entry
{
    const char* id;
    const char* cell;
};

// A macro and not a constant, because the last stretch cell glues it to another literal: "50%:
// U(0, 0.15) else " followed by this text becomes one string with two percent clauses, 50 and then
// 20, ending in "unchanged".
#define OTHERS_STRETCH "20%: U(0, 0.03) else unchanged"

// The array bounds in these tables are left open so that the comparing templates can deduce the
// row count. Row order is free, since rows are found by id; column order is not.
inline const Row strikeByCharacter[] {
    { "tilt", { "U(-6, 4)", "U(-6, 4)", "U(-6, 4)", "U(-3, 6)", "U(-6, 4)", "U(-6, 4)", "U(-3, 6)" } },
    { "stretch", { OTHERS_STRETCH, OTHERS_STRETCH, OTHERS_STRETCH, "U(0.04, 0.2)", OTHERS_STRETCH, OTHERS_STRETCH,
                   "50%: U(0, 0.15) else " OTHERS_STRETCH } },
    { "track", { "U(0.7, 1)", "U(0.5, 1)", "U(0.3, 1)", "U(0.8, 1)", "U(0.85, 1)", "U(0.5, 1)", "U(0, 1)" } },
    { "noise", { "U(0.1, 0.5)", "U(0.15, 0.5)", "U(0, 0.3)", "U(0, 0.15)", "U(0.05, 0.3)", "U(0, 0.3)", "U(0, 0.6)" } },
    { "attack", { "L(1, 12)", "L(10, 200)", "L(10, 300)", "L(1, 8)", "L(1, 12)", "L(2, 40)", "L(1, 120)" } },
    { "decay", { "L(2, 30)", "L(3, 60)", "L(3, 60)", "L(3, 60)", "L(3, 60)", "L(3, 60)", "L(3, 60)" } },
    { "bow", { "0", "U(0.35, 0.85)", "U(0.2, 0.7)", "0", "30%: U(0.2, 0.5) else 0", "U(0.2, 0.7)", "U(0, 0.8)" } },
};

#undef OTHERS_STRETCH

// A cell "0" is a draw with the fixed value 0. It is not the same as "unchanged", and swapping one
// for the other makes the comparison fail.
inline const Entry strikeForAll[] {
    { "otPitch", "U(3.5, 6)" },
    { "curveDepth", "0" },
    { "velPitch", "20%: U(0, 0.4) else 0" },
    { "otLevel", "U(0.6, 1)" },
    { "velLevel", "U(0.2, 0.7)" },
    { "direct", "15%: U(0, 0.3) else 0" },
    { "dethump", "L(30, 200)" },
};

inline constexpr float formantPercent = 35;
inline const Entry strikeFormant[] { { "fGain", "U(6, 18)" }, { "fFreq", "L(300, 3000)" }, { "fWidth", "U(0.3, 1)" } };

inline constexpr float morphPercent = 30;
inline const Entry strikeMorph[] {
    { "morph", "U(0.4, 1)" },
    { "morphTime", "70%: L(200, 3000) else 0" },
    { "velMorph", "40%: U(0.2, 0.6) else 0" },
};

// Compared as a whole array with the data, so the position of each of the seven numbers counts.
inline const std::array<float, 7> detunePercent { 20, 20, 20, 20, 20, 20, 50 };
inline const std::array<float, 6> detuneIntervals { -1200, -700, -500, 500, 700, 1200 };
inline const char* const detuneFine = "U(-40, 40)";

// Lists shorter than six leave null pointers in the remaining places, and the test counts the
// non-null names to get the length. Order and repeats matter, so both "custom" entries of the last
// list must be kept.
inline const std::array<std::array<const char*, 6>, 7> toneLists { {
    { "Soft", "Bowed", "Hollow", "Reed", "Glass", "custom" },
    { "Bowed", "Hollow", "Reed", "Vowel" },
    { "Soft", "Hollow", "Vowel", "Bowed", "custom" },
    { "Bell", "Glass", "Primes" },
    { "Bowed", "Reed", "Hollow", "Soft" },
    { "Reed", "Bowed", "Primes", "Hollow", "Vowel" },
    { "Primes", "Glass", "custom", "Reed", "Bell", "custom" },
} };

inline const char* const customCount = "U(8, 32)";
inline const char* const customExponent = "U(0, 1.1)";
inline constexpr float customBarShape = 1.6f;
inline constexpr float customFirstBarFloor = 0.5f;
// The three zeros are three separate entries. This parses to eight choices, so Law::maxChoices
// must be at least 8, and dropping a repeated zero would no longer match the data.
inline const char* const customSieve = "Pick{0, 0, 0, 1, 2, 3, 4, 5}";
inline const char* const customSeed = "U(1, 99)";

// lfoAAmt U(0, a) and lfoBAmt 50%: U(0, a) else 0, with a = 0.5 for Wild and 0.25 for the others.
#define SHAPE_B_AMOUNT "50%: U(0, 0.25) else 0"

inline const Row stringByCharacter[] {
    { "t60", { "L(2, 15)", "L(1.5, 8)", "L(4, 30)", "L(6, 25)", "L(1, 6)", "L(1, 5)", "L(0.8, 10)" } },
    { "damp", { "U(0, 0.25)", "U(0, 0.2)", "U(0, 0.2)", "U(0, 0.05)", "U(0.05, 0.35)", "U(0, 0.2)", "U(0, 0.2)" } },
    { "edge", { "U(0, 0.25)", "U(0.2, 0.7)", "U(0, 0.35)", "U(0, 0.2)", "U(0, 0.85)", "U(0.4, 1)", "U(0.7, 1)" } },
    { "vibDepth", { "U(0, 6)", "U(5, 25)", "U(0, 12)", "U(0, 6)", "U(0, 6)", "U(5, 25)", "U(0, 40)" } },
    { "lfoAAmt", { "U(0, 0.25)", "U(0, 0.25)", "U(0, 0.25)", "U(0, 0.25)", "U(0, 0.25)", "U(0, 0.25)", "U(0, 0.5)" } },
    { "lfoBAmt", { SHAPE_B_AMOUNT, SHAPE_B_AMOUNT, SHAPE_B_AMOUNT, SHAPE_B_AMOUNT, SHAPE_B_AMOUNT, SHAPE_B_AMOUNT,
                   "50%: U(0, 0.5) else 0" } },
};

#undef SHAPE_B_AMOUNT

inline const Entry stringForAll[] {
    { "tunnel", "L(4, 40)" },
    { "tune2", "U(-5, 5)" },
    { "tune3", "U(-5, 5)" },
    { "tune4", "U(-5, 5)" },
    { "move2", "50%: U(0, 1.5) else 0" },
    { "move3", "50%: U(0, 1.5) else 0" },
    { "move4", "50%: U(0, 1.5) else 0" },
    { "lfoARate", "L(0.3, 4)" },
    { "lfoBRate", "L(0.3, 4)" },
    { "vibRate", "U(4, 6.5)" },
    { "vibDelay", "U(150, 700)" },
};

inline constexpr float biteEdge = 0.3f;
inline const char* const biteAboveEdge = "U(0, 0.5)";
inline const char* const biteBelowEdge = "U(0, 0.15)";

inline const std::array<float, 7> glidePercent { 8, 8, 8, 8, 25, 50, 40 };
inline const char* const bassGlide = "U(50, 150)";
inline const char* const otherGlide = "U(50, 300)";
inline const char* const glideTime = "L(30, 200)";
inline const char* const glideHold = "30%: U(0, 120) else 0";

inline const Row motionByCharacter[] {
    { "lines", { "Pick{1, 2, 2, 3}", "Pick{2, 3}", "Pick{2, 3, 3}", "Pick{2, 3}", "Pick{1, 2}", "Pick{1, 2, 2}", "Pick{2, 3}" } },
    { "spread", { "U(2, 9)", "U(3, 12)", "U(5, 15)", "U(2, 7)", "U(1, 5)", "U(3, 12)", "U(8, 25)" } },
    { "lineWidth", { "U(0.4, 1)", "U(0.4, 1)", "U(0.4, 1)", "U(0.4, 1)", "U(0.1, 0.4)", "U(0.4, 1)", "U(0.4, 1)" } },
    { "couple", { "40%: U(0, 0.35) else 0", "40%: U(0, 0.35) else 0", "40%: U(0, 0.35) else 0", "40%: U(0, 0.35) else 0", "40%: U(0, 0.35) else 0", "U(0, 0.5)", "U(0.3, 0.8)" } },
    { "swirl", { "25%: U(0, 0.3) else 0", "25%: U(0, 0.3) else 0", "50%: U(0.1, 0.5) else 0", "25%: U(0, 0.3) else 0", "25%: U(0, 0.3) else 0", "25%: U(0, 0.3) else 0", "U(0.2, 0.8)" } },
    { "drift", { "U(0, 0.4)", "U(0, 0.4)", "U(0.3, 0.9)", "U(0, 0.4)", "U(0, 0.4)", "U(0, 0.4)", "U(0.3, 0.9)" } },
    { "driftRate", { "L(0.1, 1.5)", "L(0.1, 1.5)", "L(0.1, 1.5)", "L(0.1, 1.5)", "L(0.1, 1.5)", "L(0.1, 1.5)", "L(0.1, 1.5)" } },
};

// In the first vS cell the fixed 0 comes before the "else". Writing it as "50%: U(0, 0.3) else 0"
// would give the same odds but a different Draw, and the comparison goes by structure.
inline const Row shapeByCharacter[] {
    { "vA", { "L(1, 8)", "L(60, 500)", "L(300, 2500)", "L(1, 5)", "L(1, 15)", "L(2, 60)", "L(1, 800)" } },
    { "vD", { "L(800, 4000)", "L(200, 1500)", "L(500, 3000)", "L(2000, 8000)", "L(300, 2000)", "L(200, 1500)", "L(200, 4000)" } },
    { "vS", { "50%: 0 else U(0, 0.3)", "U(0.6, 0.95)", "U(0.6, 1)", "0", "U(0.4, 0.9)", "U(0.6, 1)", "U(0.3, 1)" } },
    { "vR", { "L(300, 2000)", "L(300, 1500)", "L(1200, 4000)", "L(1500, 5000)", "L(100, 600)", "L(150, 900)", "L(300, 3000)" } },
    { "mA", { "L(5, 1500)", "L(5, 1500)", "L(200, 2500)", "L(5, 1500)", "L(5, 1500)", "L(5, 1500)", "L(5, 1500)" } },
    { "cutoff", { "L(2500, 14000)", "L(1500, 9000)", "L(1200, 6000)", "L(2500, 14000)", "L(500, 2500)", "L(1500, 9000)", "L(1500, 9000)" } },
    { "res", { "U(0, 0.4)", "U(0, 0.4)", "U(0, 0.4)", "U(0, 0.4)", "U(0, 0.4)", "U(0, 0.7)", "U(0, 0.7)" } },
};

inline const Entry shapeForAll[] {
    { "mD", "L(100, 3000)" },
    { "mS", "U(0, 1)" },
    { "mR", "L(200, 3000)" },
    { "keyTrack", "U(0.3, 1)" },
    { "filterCurveDepth", "0" },
    { "envAmt", "U(0, 2.5)" },
    { "velAmt", "U(0, 2)" },
    { "volVel", "U(0.3, 0.8)" },
};

inline const Row effectsByCharacter[] {
    { "chorusMix", { "U(0.25, 0.8)", "U(0.25, 0.8)", "U(0.25, 0.8)", "U(0.25, 0.8)", "U(0, 0.3)", "U(0.25, 0.8)", "U(0.25, 0.8)" } },
    { "size", { "U(0.3, 0.8)", "U(0.3, 0.8)", "U(0.5, 0.95)", "U(0.5, 0.95)", "U(0.1, 0.4)", "U(0.3, 0.8)", "U(0.3, 0.8)" } },
    { "tailShift", { "U(2, 12)", "U(2, 12)", "U(2, 12)", "U(2, 12)", "U(2, 12)", "U(2, 12)", "U(5, 25)" } },
    { "mix", { "U(0.15, 0.45)", "U(0.15, 0.45)", "U(0.35, 0.6)", "U(0.3, 0.55)", "U(0.05, 0.2)", "U(0.15, 0.45)", "U(0.15, 0.45)" } },
};

inline const Entry effectsForAll[] {
    { "chorusDepth", "U(1, 5)" },
    { "chorusRate", "L(0.15, 1)" },
    { "rdamp", "U(0.2, 0.7)" },
    { "width", "U(0.6, 1)" },
};

// Plain numbers like these are compared with the data by exact float equality, so they need the
// same value to the last bit, not a rounded one.
inline constexpr float bowedThreshold = 0.05f;
inline constexpr float bowedSustainFloor = 0.3f;
inline const char* const bowedSustain = "U(0.5, 0.9)";
inline constexpr float varyStep = 0.12f;

// ---- Reading the notation ----

inline std::string trimmed (const std::string& text)
{
    // Only spaces are stripped; tabs and line breaks stay in the text.
    const auto first = text.find_first_not_of (' ');
    const auto last = text.find_last_not_of (' ');
    // Text that is empty or all spaces has no first position, and substr would throw for npos, so
    // it becomes an empty string here. In parseLaw std::stof then rejects it with
    // std::invalid_argument.
    return first == std::string::npos ? std::string() : text.substr (first, last - first + 1);
}

// The comma-separated numbers between the first `open` and the following `close`.
inline std::pair<std::array<float, Lro::Law::maxChoices>, int> numbersIn (const std::string& text, char open,
                                                                          char close)
{
    std::array<float, Lro::Law::maxChoices> found {};
    int count = 0;
    // If the opening character is absent, find gives npos and adding 1 wraps to 0, which is what
    // the check for 0 below detects.
    auto at = text.find (open) + 1;
    const auto end = text.find (close);
    // The closing character must be the very last one, so "U(1, 2" and "U(0, 1) x" are both
    // refused. It also guarantees that the end lies at or after the start of the list.
    if (at == 0 || end == std::string::npos || end + 1 != text.size())
        throw std::invalid_argument (text);

    // For "U(-6, 4)" the list starts at 2 and ends at 7. The comma at 4 gives "-6", the start
    // moves to 5, no further comma is found, so the end is used and " 4" gives 4. The start then
    // becomes 8 and the loop stops.
    while (at < end)
    {
        auto comma = text.find (',', at);
        if (comma == std::string::npos || comma > end)
            comma = end;
        // The bounds-checked at() throws std::out_of_range when a list has more than maxChoices
        // numbers. std::stof skips the space after a comma by itself.
        found.at ((size_t) count++) = std::stof (text.substr (at, comma - at));
        at = comma + 1;
    }

    return { found, count };
}

// Parses "U(a, b)", "L(a, b)", "Pick{...}", "unchanged" or a number; throws on anything else.
inline Lro::Law parseLaw (const std::string& cell)
{
    using namespace Lro::DrawNotation;
    const auto text = trimmed (cell);

    // Must be tested before the plain number at the end, where std::stof would throw on this word.
    if (text == "unchanged")
        return keep();

    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the text.
    if (text.rfind ("U(", 0) == 0 || text.rfind ("L(", 0) == 0)
    {
        const auto [ends, count] = numbersIn (text, '(', ')');
        // Both range laws need exactly two ends; a third number is refused instead of being
        // dropped.
        if (count != 2)
            throw std::invalid_argument (text);
        return text[0] == 'U' ? U (ends[0], ends[1]) : L (ends[0], ends[1]);
    }

    if (text.rfind ("Pick{", 0) == 0)
    {
        const auto [entries, count] = numbersIn (text, '{', '}');
        // The two range ends mean nothing for a pick and are set to 0. Places in the choices past
        // the count also hold 0 and are not compared.
        return Lro::Law { Lro::Law::Kind::pick, 0.0f, 0.0f, entries, count };
    }

    // std::stof stops quietly at the first character it cannot use, so the number of characters
    // read is checked against the whole length. Without that "0.3x" would pass as 0.3.
    size_t used = 0;
    const float v = std::stof (text, &used);
    if (used != text.size())
        throw std::invalid_argument (text);
    return value (v);
}

// Parses a cell: any number of "p%: X else " in front of the law taken otherwise.
inline Lro::Draw parseDraw (const std::string& cell)
{
    const auto text = trimmed (cell);
    // The first "%:" and the first " else " belong together, because a single law contains
    // neither. Later clauses stay in the remainder for the recursive call.
    const auto percentSign = text.find ("%:");
    if (percentSign == std::string::npos)
        return parseLaw (text);

    const auto otherwise = text.find (" else ");
    if (otherwise == std::string::npos)
        throw std::invalid_argument (text);

    // For "50%: 0 else U(0, 0.3)" the sign is at 2 and the else at 6. The percent is "50", the law
    // is the 2 characters from 4, " 0", which parseLaw trims, and the rest starts at 12 with "U(0,
    // 0.3)". The offsets 2 and 6 are the lengths of "%:" and " else ".
    return Lro::DrawNotation::chance (std::stof (text.substr (0, percentSign)),
                                      parseLaw (text.substr (percentSign + 2, otherwise - percentSign - 2)),
                                      parseDraw (text.substr (otherwise + 6)));
}

} // namespace CandidateSheet
