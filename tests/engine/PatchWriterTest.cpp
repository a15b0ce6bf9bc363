/*
 * Checks the text that Lro::patchFileText produces, and that files from Lro::writePatchFile read
 * back through Lro::readPatchFile. The format tests build a known sound with plainSound and
 * compare line breaks, indentation, order and number formats literally, so a change of layout in
 * the writer has to be matched here. The round-trip test takes the factory programs through a real
 * file, comparing parameters exactly and shape lists after rounding to four decimals.
 */
#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/PatchReader.h"
#include "engine/sound/PatchWriter.h"

#include <gtest/gtest.h>

namespace
{
using Lro::PatchSnapshot;

// Only the first number varies: repeatedList ("1.0000", 3) gives 1.0000 0.0000 0.0000.
juce::String repeatedList (const char* first, int count)
{
    juce::String list (first);
    for (int i = 1; i < count; ++i)
        list << " 0.0000";
    return list;
}

// Clears the whole shape and then sets one bar, so the expected shape lists are zeros apart from
// the first barsA number.
PatchSnapshot plainSound (const juce::String& name)
{
    PatchSnapshot sound;
    for (int row = 0; row < Lro::numParams; ++row)
        sound.values[row] = Lro::paramSpecs[row].def;
    sound.shape = {};
    sound.shape.barsA[0] = 1.0f;
    sound.tone = 6;
    sound.name = name;
    sound.character = "Bell";
    return sound;
}

// The expected value goes from four-decimal text to double to float, so equality can be exact:
// 0.12346 becomes 0.1235 on both sides. Sharing one size parameter makes arrays of different
// lengths a compile error.
template <size_t size>
void expectFourDecimals (const float (&read)[size], const float (&written)[size], const juce::String& program)
{
    for (size_t i = 0; i < size; ++i)
        EXPECT_EQ (read[i], (float) juce::String ((double) written[i], 4).getDoubleValue()) << program << " " << i;
}

TEST (PatchWriter, WritesTheFileFormat)
{
    const auto text = Lro::patchFileText (plainSound ("Glass Harp"));

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                  "<Lirondo4Patch version=\"1\" name=\"Glass Harp\" tone=\"6\" character=\"Bell\">\r\n"
                                  "  <param id=\"partials\" value=\"6.0\"/>\r\n"
                                  "  <param id=\"tilt\" value="));

    const auto shape = "  <shape barsA=\"" + repeatedList ("1.0000", 32) + "\"\r\n"
                       "         barsB=\"" + repeatedList ("0.0000", 32) + "\"\r\n"
                       "         curveOT=\"" + repeatedList ("0.0000", 22) + "\"\r\n"
                       "         curveF=\"" + repeatedList ("0.0000", 22) + "\"/>\r\n"
                       "</Lirondo4Patch>\r\n";
    EXPECT_TRUE (text.endsWith (shape)) << text.getLastCharacters (400);

    // Every line ends in CRLF; 79 params in table order, master never written.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\r'), -1);
    juce::StringArray lines;
    lines.addLines (text);
    // Serves as both the count and the index into paramSpecs, so one pass checks the order and the
    // number of rows.
    int params = 0;
    for (const auto& line : lines)
    {
        if (line.startsWith ("  <param id=\""))
        {
            EXPECT_TRUE (line.startsWith (juce::String ("  <param id=\"") + Lro::paramSpecs[params].id + "\" value=\""))
                << line;
            ++params;
        }
    }
    EXPECT_EQ (params, 79);
    EXPECT_FALSE (text.contains ("\"master\""));
}

TEST (PatchWriter, WrapsALongAttributeListAfterSixtyCharacters)
{
    // A name this long forces the wrap, and tone moves to a new line, indented by 15 spaces to
    // stand below version.
    const juce::String name = juce::String::repeatedString ("x", 60);
    const auto text = Lro::patchFileText (plainSound (name));

    EXPECT_TRUE (text.contains ("<Lirondo4Patch version=\"1\" name=\"" + name + "\"\r\n"
                                "               tone=\"6\" character=\"Bell\">\r\n"));
}

TEST (PatchWriter, EveryFactoryProgramRoundTrips)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    // Reused for each program, so every write must replace the previous contents.
    const auto file = folder.getChildFile ("Round Trip.lirondo4");

    for (const auto& program : Lro::factoryPrograms())
    {
        PatchSnapshot sound;
        std::copy (std::begin (program.values), std::end (program.values), sound.values);
        // Differs from the 0.8 expected back, which shows that master does not travel through the
        // file.
        sound.values[Lro::Row::master] = 1.7f;
        sound.shape = program.shape;
        sound.tone = program.tone;
        sound.name = program.name;
        sound.character = "Pad";

        ASSERT_TRUE (Lro::writePatchFile (sound, file));
        PatchSnapshot back;
        ASSERT_TRUE (Lro::readPatchFile (file, back)) << program.name;

        for (int row = 0; row < Lro::Row::master; ++row)
            EXPECT_EQ (back.values[row], sound.values[row]) << program.name << " " << Lro::paramSpecs[row].id;
        EXPECT_EQ (back.values[Lro::Row::master], 0.8f);

        expectFourDecimals (back.shape.barsA, sound.shape.barsA, program.name);
        expectFourDecimals (back.shape.barsB, sound.shape.barsB, program.name);
        expectFourDecimals (back.shape.curveOT, sound.shape.curveOT, program.name);
        expectFourDecimals (back.shape.curveF, sound.shape.curveF, program.name);

        EXPECT_EQ (back.tone, sound.tone);
        // The name read back is the file's name without its extension, not the program name that
        // went in.
        EXPECT_EQ (back.name, "Round Trip");
        EXPECT_EQ (back.character, "Pad");
    }

    folder.deleteRecursively();
}

} // namespace
