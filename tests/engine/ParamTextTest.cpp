/*
 * Covers the text shown for a parameter value and the value read from typed text. Literal examples
 * come first for each direction, then plain numbers, infinities and not-a-number on the reading
 * side. The last test joins the two: it formats values across the range of each row, reads the
 * text back and allows only the error that the shown digits explain. Reading takes a fallback
 * value, and the tests pass one that is easy to recognise.
 */
#include "engine/text/ParamTable.h"

#include <gtest/gtest.h>

#include <limits>

using Lro::formatParamValue;
using Lro::paramSpecs;
using Lro::paramValueFromText;

namespace
{
// One value of one row and the exact text expected for it. Row 13 holds octaves and shows Hz as
// 440 * 2^(value - 5), so 4.5 gives 311 Hz. Row 16 runs from -1200 to 1200 and shows values very
// close to zero as 0: 1.1 becomes "0 ct" while 1.3 stays.
struct TextCase
{
    int row;
    float value;
    const char* text;
};

// The display examples, with the traps: track compares against float literals, only row 5 rounds
// halves away from zero, values outside the range are written as they are.
const TextCase textCases[] = {
    { 15, 0.01f, "free" },          { 15, 0.02f, "2% lock" },      { 15, 0.5f, "50% lock" },
    { 15, 0.98f, "98% lock" },      { 15, 0.99f, "locked" },       { 13, 4.5f, "311 Hz" },
    { 13, 3.0f, "110 Hz" },         { 13, 7.0f, "1760 Hz" },       { 5, 3.0f, "Octaves + fifths" },
    { 5, 2.6f, "Octaves + fifths" }, { 5, -1.0f, "All" },          { 5, 9.0f, "Random set" },
    { 5, 2.5f, "Octaves + fifths" }, { 0, 6.0f, "6" },             { 6, 6.0f, "6" },
    { 26, 6.0f, "6" },              { 26, 2.5f, "2" },             { 21, 4.0f, "4.0 ms" },
    { 55, 30.0f, "30 ms" },         { 35, 12.5f, "12.5 ms" },      { 55, 1000.0f, "1.00 s" },
    { 55, 1500.0f, "1.50 s" },      { 65, 20000.0f, "20.00 s" },   { 32, 0.6f, "0.60 Hz" },
    { 25, 60.0f, "60 Hz" },         { 59, 437.3f, "437.3 Hz" },    { 59, 1000.0f, "1.0 kHz" },
    { 59, 3500.0f, "3.5 kHz" },     { 59, 16000.0f, "16.0 kHz" },  { 46, 0.3f, "0.30 s" },
    { 46, 30.0f, "30.0 s" },        { 67, 0.8f, "0.80" },          { 8, 3.0f, "3.0 dB" },
    { 27, 6.0f, "6.0 ct" },         { 48, 12.0f, "12 ct" },        { 16, 12.5f, "12.5 ct" },
    { 16, 1.1f, "0 ct" },           { 16, 1.3f, "1.3 ct" },        { 2, -0.0009f, "0.00" },
    { 59, 20000.0f, "20.0 kHz" },   { 1, -12.0f, "-12.0 dB/oct" }, { 9, 0.6f, "0.6 oct" },
    { 36, -5.0f, "-5.0 V" },
    // The partial set's index is limited before it becomes an int.
    { 5, std::numeric_limits<float>::quiet_NaN(), "All" }, { 5, 3e38f, "Random set" }, { 5, -3e38f, "All" },
    { 5, std::numeric_limits<float>::infinity(), "Random set" },
};
} // namespace

TEST (ParamText, DisplayExamples)
{
    for (const auto& c : textCases)
        EXPECT_EQ (formatParamValue (c.row, c.value), juce::String::fromUTF8 (c.text))
            << "row " << c.row << " value " << c.value;
}

TEST (ParamText, BendRangeCarriesPlusMinus)
{
    // The plus-minus sign is given as its two UTF-8 bytes. The literal is split after it because a
    // hex escape takes in each hex digit that follows, and the 2 would become part of the escape.
    EXPECT_EQ (formatParamValue (54, 2.0f), juce::String::fromUTF8 ("\xc2\xb1" "2 semitones"));
    EXPECT_EQ (formatParamValue (54, 0.0f), juce::String::fromUTF8 ("\xc2\xb1" "0 semitones"));
}

namespace
{
// What typed text reads as, with a fallback no row can hold, so that a fallback shows.
constexpr float noValue = -12345.0f;
float read (int row, const char* text) { return paramValueFromText (row, juce::String::fromUTF8 (text), noValue); }
} // namespace

// The typed unit is converted to the unit of the row: "1.00 s" is 1000 in row 55, which counts
// milliseconds, while "500 ms" is 0.5 in row 46, which counts seconds. For row 13 the pitch
// formula is inverted, so 110 Hz gives log2(110 / 440) + 5 = 3.
TEST (ParamText, TypedDisplayTextReadsBackItsValue)
{
    struct ReadCase { int row; const char* text; float value; };
    const ReadCase cases[] = {
        { 59, "3.5 kHz", 3500.0f },    { 59, "3.5k", 3500.0f },     { 59, "60 Hz", 60.0f },
        { 55, "1.00 s", 1000.0f },     { 55, "30 ms", 30.0f },      { 46, "500 ms", 0.5f },
        { 46, "2.50 s", 2.5f },        { 15, "50% lock", 0.5f },    { 15, "free", 0.0f },
        { 15, "locked", 1.0f },        { 16, "-12 ct", -12.0f },    { 8, "3.0 dB", 3.0f },
        { 17, "1.2 oct", 1.2f },       { 36, "-2.5 V", -2.5f },     { 5, "Primes", 4.0f },
        { 13, "440 Hz", 5.0f },        { 13, "110 Hz", 3.0f },      { 1, "-6.0 dB/oct", -6.0f },
        { 54, "\xc2\xb1" "7 semitones", 7.0f }, { 54, "\xc2\xb1" "7", 7.0f }, { 54, " \xc2\xb1 3 ", 3.0f },
    };

    // The small absolute part of the tolerance is needed for expected values of 0, where the
    // relative part vanishes.
    for (const auto& c : cases)
        EXPECT_NEAR (read (c.row, c.text), c.value, std::abs (c.value) * 1e-5f + 1e-6f)
            << "row " << c.row << " text " << c.text;
}

// Text without a known unit is taken as the raw value of the row, whatever the row shows. "1200"
// in row 13 is therefore 1200 and not a pitch in Hz, and finite values are not limited to the
// range here.
TEST (ParamText, PlainNumbersReadAsJucesDefault)
{
    const char* texts[] = { "1200", "0.25", "-3", "abc", "", "1e3", "  42  ", "7.5x" };
    for (int row = 0; row < Lro::numParams; ++row)
        for (auto* t : texts)
            EXPECT_EQ (read (row, t), juce::String (t).getFloatValue()) << "row " << row << " text " << t;
}

TEST (ParamText, TextNeverGivesAValueThatIsNotFinite)
{
    // Infinities and pitches at or below 0 Hz give the nearer end of the range; not-a-number gives the
    // fallback (the parameter's current value).
    struct Case { int row; const char* text; float value; };
    // An exponent that is too small reads as plain 0, which is finite and so stays 0 although row
    // 59 starts at 60. "1e300 s" is too large for a float and ends at the maximum of row 55.
    const Case cases[] = {
        { 13, "-5 Hz", 3.0f },          { 13, "0 Hz", 3.0f },          { 13, "-2 kHz", 3.0f },
        { 59, "1e99999999999", 16000.0f }, { 59, "2e-99999999999 kHz", 0.0f }, { 59, "inf", 16000.0f },
        { 59, "-inf Hz", 60.0f },       { 16, "1e39 ct", 1200.0f },    { 16, "-1e39", -1200.0f },
        { 15, "inf% lock", 1.0f },      { 55, "1e300 s", 10000.0f },   { 46, "-1e39 ms", 0.3f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (read (c.row, c.text), c.value) << "row " << c.row << " text " << c.text;

    // Equality with noValue also proves that no not-a-number came through, since that compares
    // unequal to everything.
    for (int row = 0; row < Lro::numParams; ++row)
        for (const char* text : { "nan", "NaN Hz", " -nan ", "nan%", "\xc2\xb1" "nan" })
            EXPECT_EQ (read (row, text), noValue) << "row " << row << " text " << text;
}

namespace
{
// Half a unit of a display text's last digit, in the row's own unit: how far the value a text shows
// may lie from the value it was written for.
float shownPrecision (int row, const juce::String& text)
{
    // For "3.5 kHz" the digits are "3.5", which has one decimal; the scale is 1000, so the result
    // is 0.5 * 1000 * 0.1 = 50 Hz. "50% lock" has no decimals and a scale of 0.01, which gives
    // 0.005.
    const auto& spec = paramSpecs[row];
    const auto digits = text.retainCharacters ("0123456789.");
    const int decimals = digits.containsChar ('.') ? digits.length() - digits.indexOfChar ('.') - 1 : 0;
    float scale = 1.0f;
    if (text.endsWith (" kHz") || (juce::String (spec.unit) == "ms" && text.endsWith (" s")))
        scale = 1000.0f;
    else if (text.endsWith ("% lock"))
        scale = 0.01f;

    // Rows that reach below zero show values near zero as 0, which can lose more than rounding
    // does. In row 16 this is 0.0005 * 2400 = 1.2 ct, against 0.5 ct for a text without decimals.
    const float snap = spec.min < 0.0f ? 0.0005f * (spec.max - spec.min) : 0.0f;
    return juce::jmax (0.5f * scale * std::pow (10.0f, (float) -decimals), snap);
}
} // namespace

TEST (ParamText, EveryRowsDisplayTextReadsBackWithinItsShownPrecision)
{
    for (int row = 0; row < Lro::numParams; ++row)
    {
        const auto& spec = paramSpecs[row];
        // Built like the range of the real parameter, so the steps are spread as they are on a
        // control. 65 steps include both ends.
        const juce::NormalisableRange<float> range { spec.min, spec.max, spec.integer ? 1.0f : 0.0f,
                                                     spec.logSkew ? Lro::logSkewFor (spec) : 1.0f };
        for (int step = 0; step <= 64; ++step)
        {
            const float value = range.convertFrom0to1 ((float) step / 64.0f);
            const auto text = formatParamValue (row, value);
            const float readBack = paramValueFromText (row, text, noValue);
            const auto where = juce::String (spec.id) + " at " + juce::String (value) + ": " + text + " -> "
                               + juce::String (readBack);

            // Each kind of text has its own measure of error. A set name reads back as the rounded
            // index. Pitch is compared in Hz, because half a Hz is a larger part of an octave at
            // 110 Hz than at 1760 Hz. "free" and "locked" read as exactly 0 and 1, although they
            // also stand for values slightly inside the range.
            if (row == Lro::Row::sieve)
                EXPECT_EQ (readBack, std::roundf (value)) << where;
            else if (row == Lro::Row::otPitch) // shown in whole Hz
                EXPECT_NEAR (440.0f * std::pow (2.0f, readBack - 5.0f), 440.0f * std::pow (2.0f, value - 5.0f), 0.5f + 1e-3f) << where;
            else if (text == "free" || text == "locked")
                EXPECT_NEAR (readBack, value, 0.02f) << where;
            else
                EXPECT_NEAR (readBack, value, shownPrecision (row, text) * (1.0f + 1e-5f) + 1e-6f * std::abs (value)) << where;
        }
    }
}
