/*
 * Checks the conversion between float arrays and the space-separated text that stores them, in
 * both directions. Writing must give four decimals with single spaces; reading must fill as many
 * targets as the text has items and leave the rest alone. Arrays of 22 and 32 floats are used, and
 * targets are prefilled with a marker so that untouched elements can be told from written ones.
 */
#include "engine/text/FloatText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Takes the array by reference so that its length is deduced and no size can be passed
    // wrongly.
    template <size_t N>
    void fill (float (&values)[N], float value)
    {
        std::fill (std::begin (values), std::end (values), value);
    }
}

TEST (FloatText, FourDecimalsJoinedBySingleSpaces)
{
    const std::pair<float, const char*> cases[] = {
        { 1.0f, "1.0000" },       { 0.55f, "0.5500" },     { -5.0f, "-5.0000" },   { 0.0f, "0.0000" },
        { 0.12344f, "0.1234" },   { 0.12346f, "0.1235" },  { 0.0046875f, "0.0047" }, { 1500.25f, "1500.2500" },
        { 1.0e7f, "10000000.0000" }, { -0.00001f, "-0.0000" },
    };

    for (const auto& [value, text] : cases)
    {
        float values[22];
        fill (values, value);
        const auto written = Lro::floatsToText (values);
        EXPECT_EQ (written.upToFirstOccurrenceOf (" ", false, false), text) << value;
        // 22 items need 21 separators, so "1.0000" must give 22 * 6 + 21 = 153 characters. A
        // trailing space or a missing item would change the length.
        EXPECT_EQ (written.length(), 22 * (int) std::strlen (text) + 21) << value;
    }

    float bars[32];
    for (int i = 0; i < 32; ++i)
        bars[i] = (float) i;

    const auto text = Lro::floatsToText (bars);
    EXPECT_TRUE (text.startsWith ("0.0000 1.0000 2.0000 "));
    EXPECT_TRUE (text.endsWith (" 31.0000"));
    // Only the spaces are kept and counted: 31 for 32 items.
    EXPECT_EQ (text.retainCharacters (" ").length(), 31);
}

TEST (FloatText, ReadingFillsOnlyWhatTheTextHolds)
{
    struct Case
    {
        const char* text;
        std::vector<float> expected; // leading targets; the rest must keep 9
    };

    const Case cases[] = {
        { "", {} },
        { "0.1 0.2 0.3 0.4 0.5", { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f } },
        { "1  0.5", { 1.0f, 0.0f, 0.5f } },              // two spaces: an empty item reads 0
        { "1 ", { 1.0f, 0.0f } },                        // a trailing space ends one more, empty item
        { " 2", { 0.0f, 2.0f } },
        { "1\t2 3", { 1.0f, 3.0f } },                    // a tab is no separator: "1\t2" reads its leading 1
        { "abc 2x -3.5e1", { 0.0f, 2.0f, -35.0f } },
        { "1\n2", { 1.0f } },
    };

    for (const auto& c : cases)
    {
        float target[32];
        // 9 appears in none of the texts, so a 9 afterwards means that the element was not
        // written.
        fill (target, 9.0f);
        Lro::textToFloats (c.text, target);

        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ (target[i], i < c.expected.size() ? c.expected[i] : 9.0f) << '"' << c.text << "\" item " << i;
    }
}

TEST (FloatText, ItemsBeyondTheArrayAreIgnored)
{
    juce::StringArray items;
    for (int i = 0; i < 40; ++i)
        items.add (juce::String (i));

    // Array and guard sit in one struct so that the guard directly follows the last element.
    // Writing one item too many would replace 77 with 22.
    struct
    {
        float curve[22];
        float guard; // the first float an overrun would hit
    } target;

    fill (target.curve, 9.0f);
    target.guard = 77.0f;
    Lro::textToFloats (items.joinIntoString (" "), target.curve);

    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (target.curve[i], (float) i);
    EXPECT_EQ (target.guard, 77.0f);
}

TEST (FloatText, NonFiniteWordsAreReadAsJuceReadsThem)
{
    float target[22];
    fill (target, 9.0f);
    Lro::textToFloats ("inf -inf nan 1e39", target);

    EXPECT_TRUE (std::isinf (target[0]) && target[0] > 0);
    EXPECT_TRUE (std::isinf (target[1]) && target[1] < 0);
    EXPECT_TRUE (std::isnan (target[2]));
    EXPECT_TRUE (std::isinf (target[3])); // finite as a double, too large for a float
}

TEST (FloatText, WrittenTextReadsBackToFourDecimals)
{
    float values[32];
    for (int i = 0; i < 32; ++i)
        values[i] = std::sin ((float) i * 0.7f) * (float) (i + 1);

    float back[32];
    fill (back, 9.0f);
    Lro::textToFloats (Lro::floatsToText (values), back);

    // Half a unit of the fourth decimal is the loss from writing; the relative part covers float
    // rounding, which grows with the value.
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR (back[i], values[i], 0.00005f + 1e-6f * std::abs (values[i])) << i;
}
