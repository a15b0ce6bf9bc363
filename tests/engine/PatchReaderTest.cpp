/*
 * Pins down how patch XML turns into a PatchSnapshot: parameter values, tone, name, character and
 * shape lists, along with the number parsing they rest on. Most tests pass a short document
 * through readText, which calls Lro::readPatchText on a fresh record, and then compare single
 * fields. What a document leaves out must come back as a default, so many expected values are
 * defaults. The number test instead compares Lro's parsers with JUCE's, and the wrong-root test
 * calls Lro::readPatchXml directly.
 */
#include "engine/text/NumberText.h"
#include "engine/sound/PatchReader.h"
#include "engine/sound/ShapeDefaults.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace
{
using Lro::PatchSnapshot;
namespace Row = Lro::Row;

// Reads a document through the patch parser; the test fails when the text does not parse.
PatchSnapshot readText (const char* xml)
{
    // EXPECT is needed here, since ASSERT returns without a value and cannot be used in a function
    // that returns a record. After a failed parse the caller's checks still run.
    PatchSnapshot record;
    EXPECT_TRUE (Lro::readPatchText (xml, record)) << xml;
    return record;
}

// row indexes PatchSnapshot::values, and expected is the result after defaulting and limiting. The
// cutoff cases follow from a range of 60 to 16000 and a default of 3500.
struct ValueCase
{
    const char* xml;
    int row;
    float expected;
};

// Every document below is a whole patch file body.
const ValueCase valueCases[] = {
    { R"(<Lirondo4Patch><param id="cutoff" value="1000"/></Lirondo4Patch>)", Row::cutoff, 1000.0f },
    { R"(<lirondo4patch><param id="cutoff" value="1000"/></lirondo4patch>)", Row::cutoff, 1000.0f },
    { R"(<Lirondo4Patch><PARAM id="cutoff" value="1000"/></Lirondo4Patch>)", Row::cutoff, 1000.0f },
    { R"(<Lirondo4Patch><Param id="cutoff" value="1000"/></Lirondo4Patch>)", Row::cutoff, 1000.0f },
    { R"(<Lirondo4Patch><param id="Cutoff" value="1000"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param ID="cutoff" value="1000"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" VALUE="1000"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="99999"/></Lirondo4Patch>)", Row::cutoff, 16000.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="abc"/></Lirondo4Patch>)", Row::cutoff, 60.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value=""/></Lirondo4Patch>)", Row::cutoff, 60.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="  2500 Hz"/></Lirondo4Patch>)", Row::cutoff, 2500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="1e39"/></Lirondo4Patch>)", Row::cutoff, 16000.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="-1e39"/></Lirondo4Patch>)", Row::cutoff, 60.0f },
    // Non-finite readings keep the row's default.
    { R"(<Lirondo4Patch><param id="cutoff" value="1e400"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="nan"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="-inf"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="1e99999999999999"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
    { R"(<Lirondo4Patch><param id="cutoff" value="1e-99999999999999"/></Lirondo4Patch>)", Row::cutoff, 60.0f },
    { R"(<Lirondo4Patch><param id="tilt" value="3"/><param id="tilt" value="-4"/></Lirondo4Patch>)", Row::tilt, -4.0f },
    { R"(<Lirondo4Patch><param id="master" value="2"/></Lirondo4Patch>)", Row::master, 0.8f },
    { R"(<Lirondo4Patch><param id="res" value="0.5"/><shape/></Lirondo4Patch>)", Row::res, 0.5f },
    { R"(<Lirondo4Patch><param id="nothing" value="1"/></Lirondo4Patch>)", Row::cutoff, 3500.0f },
};

// Text without a leading number reads 0 and is raised to the minimum, so abc gives a cutoff of 60,
// while a missing value attribute keeps 3500. Finiteness is judged on the double: 1e39 is too big
// for a float but finite as a double, so it is limited to 16000, whereas 1e400 is infinite and
// gives the default. Tag names ignore case; attribute names and ids do not. A repeated id takes
// its last value, so tilt ends at -4, and master reads 0.8 even when the file says 2.
TEST (PatchReader, ParamRules)
{
    for (const auto& c : valueCases)
        EXPECT_EQ (readText (c.xml).values[c.row], c.expected) << c.xml;
}

TEST (PatchReader, NumbersReadAsJuceReadsThem)
{
    for (const char* text : { "1.5", " -2e3x", "+4", ".5", "1e", "1e+", "e5", "nan", "-inf", "0x10", "1.2.3",
                              "00012", "\t7", "3.4028235e38", "1e-320", "123456789012345678901234567890" })
    {
        const double ours = Lro::readLeadingDouble (text);
        const double juces = juce::String (text).getDoubleValue();
        // NaN is unequal even to itself, so two NaN results need their own check.
        EXPECT_TRUE (ours == juces || (std::isnan (ours) && std::isnan (juces))) << text;
    }

    // Some of these lie outside the int range, such as 4294967296; the test asks only that both
    // parsers give the same int.
    for (const char* text : { "42", " -7", "+4", "4abc", "", "abc", "99999999999", "-0", "2147483647",
                              "-2147483648", "4294967296", "-99999999999999999999999", "\n\v 12" })
        EXPECT_EQ (Lro::readLeadingInt (text), juce::String (text).getIntValue()) << text;
}

TEST (PatchReader, RootOnlyGivesEveryDefault)
{
    const auto record = readText ("<Lirondo4Patch/>");
    const auto defaults = Lro::initShapeData();

    for (int row = 0; row < Lro::numParams; ++row)
        EXPECT_EQ (record.values[row], Lro::paramSpecs[row].def) << Lro::paramSpecs[row].id;

    // Compares bytes, which is stricter than comparing floats: 0 and -0 would count as different.
    EXPECT_EQ (std::memcmp (&record.shape, &defaults, sizeof defaults), 0);
    EXPECT_EQ (record.name, "Untitled");
    EXPECT_EQ (record.tone, -1);
    EXPECT_EQ (record.character, "Any");
}

TEST (PatchReader, OtherRootLeavesRecordUntouched)
{
    // The second name begins with the right root name, so the match must cover the whole tag.
    for (const char* xml : { "<Lirondo4 tone=\"3\"/>", "<Lirondo4PatchX/>", "<patch/>" })
    {
        PatchSnapshot record;
        record.values[Row::cutoff] = 123.0f;
        record.shape.barsA[0] = 7.0f;
        record.tone = 5;
        record.name = "kept";

        const auto root = juce::parseXML (juce::String (xml));
        // Must be fatal, because the next line dereferences the root.
        ASSERT_NE (root, nullptr);
        EXPECT_FALSE (Lro::readPatchXml (*root, record)) << xml;
        EXPECT_EQ (record.values[Row::cutoff], 123.0f);
        // Not set above, so it must still hold the zero of a fresh record.
        EXPECT_EQ (record.values[Row::tilt], 0.0f);
        EXPECT_EQ (record.shape.barsA[0], 7.0f);
        EXPECT_EQ (record.tone, 5);
        EXPECT_EQ (record.name, "kept");
    }
}

TEST (PatchReader, ToneAttribute)
{
    // The number is not limited: 42 and INT_MIN come through as written. Text without a number
    // gives 0, while a missing attribute, or one spelled TONE, gives -1.
    struct Case { const char* xml; int tone; };
    const Case cases[] = {
        { R"(<Lirondo4Patch tone="4"/>)", 4 },
        { R"(<Lirondo4Patch tone="4abc"/>)", 4 },
        { R"(<Lirondo4Patch tone="abc"/>)", 0 },
        { R"(<Lirondo4Patch tone="42"/>)", 42 },
        { R"(<Lirondo4Patch tone="  -1"/>)", -1 },
        { R"(<Lirondo4Patch tone="-2147483648"/>)", INT_MIN },
        { R"(<Lirondo4Patch tone=""/>)", 0 },
        { R"(<Lirondo4Patch TONE="3"/>)", -1 },
        { R"(<Lirondo4Patch/>)", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readText (c.xml).tone, c.tone) << c.xml;
}

TEST (PatchReader, NameAndCharacter)
{
    // An empty name stays empty, and a missing one becomes Untitled. The character is taken as
    // written, even when it is Nonsense.
    struct Case { const char* xml; const char* name; const char* character; };
    const Case cases[] = {
        { R"(<Lirondo4Patch name="Glass &amp; Steel" character="Bell"/>)", "Glass & Steel", "Bell" },
        { R"(<Lirondo4Patch name=""/>)", "", "Any" },
        { R"(<Lirondo4Patch character="Nonsense"/>)", "Untitled", "Nonsense" },
        { R"(<Lirondo4Patch NAME="x" Character="Pad"/>)", "Untitled", "Any" },
    };

    for (const auto& c : cases)
    {
        const auto record = readText (c.xml);
        EXPECT_EQ (record.name, c.name) << c.xml;
        EXPECT_EQ (record.character, c.character) << c.xml;
    }
}

TEST (PatchReader, ShapeListsFillOverDefaults)
{
    const auto defaults = Lro::initShapeData();

    const auto five = readText (R"(<Lirondo4Patch><shape barsA="0.1 0.2 0.3 0.4 0.5"/></Lirondo4Patch>)");
    // The product 0.1f * 3 may differ from a parsed 0.3 in the last bit, hence the tolerant
    // comparison.
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (five.shape.barsA[i], 0.1f * (float) (i + 1));
    for (int i = 5; i < Lro::numBars; ++i)
        EXPECT_EQ (five.shape.barsA[i], defaults.barsA[i]);
    EXPECT_EQ (five.shape.barsA[6], 0.0f);
    EXPECT_EQ (std::memcmp (five.shape.barsB, defaults.barsB, sizeof defaults.barsB), 0);
    EXPECT_EQ (std::memcmp (five.shape.curveF, defaults.curveF, sizeof defaults.curveF), 0);

    // Two spaces make an empty item, which reads 0.
    const auto gap = readText (R"(<Lirondo4Patch><SHAPE curveOT="1  0.5"/></Lirondo4Patch>)");
    EXPECT_EQ (gap.shape.curveOT[0], 1.0f);
    EXPECT_EQ (gap.shape.curveOT[1], 0.0f);
    EXPECT_EQ (gap.shape.curveOT[2], 0.5f);
    EXPECT_EQ (gap.shape.curveOT[3], defaults.curveOT[3]);

    // The first shape element wins, the reverse of repeated params, where the last one does.
    const auto twoShapes = readText (R"(<Lirondo4Patch><shape barsB="9"/><shape barsB="8"/></Lirondo4Patch>)");
    EXPECT_EQ (twoShapes.shape.barsB[0], 9.0f);

    // Not-finite numbers keep the default; numbers past the array's end are ignored.
    const auto odd = readText (R"(<Lirondo4Patch><shape barsA="nan 1e39 -inf 1e400 2"/></Lirondo4Patch>)");
    // A refused item still uses up its place, so the 2 lands at index 4. Here 1e39 keeps the
    // default, although a param would be limited to its maximum, because list items must be finite
    // as floats.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (odd.shape.barsA[i], defaults.barsA[i]) << i;
    EXPECT_EQ (odd.shape.barsA[4], 2.0f);

    // Builds the numbers 0 to 39, so each equals its own index and barsB[31] must read 31.
    juce::String forty;
    for (int i = 0; i < 40; ++i)
        forty << (i > 0 ? " " : "") << i;
    // The joined string is a temporary, but its raw pointer stays valid until the whole expression
    // ends, and readText returns its record by value.
    const auto longList = readText (("<Lirondo4Patch><shape barsB=\"" + forty + "\"/></Lirondo4Patch>").toRawUTF8());
    EXPECT_EQ (longList.shape.barsB[31], 31.0f);
}

} // namespace
