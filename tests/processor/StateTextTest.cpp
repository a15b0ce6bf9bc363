/*
 * Pins the bytes that make up a saved state: a 4-byte magic number, a 4-byte little-endian length,
 * the XML text and a closing NUL. One test compares a new processor's whole text with a stored
 * literal, so a renamed attribute, an added parameter or a changed default shows up as a mismatch.
 * The others save after a program change or a rename and look just for the attributes concerned.
 * Each test builds its own processor, so they can run in any order.
 */
#include "StateTestSupport.h"
#include "processor/Lirondo4Processor.h"

#include <gtest/gtest.h>

namespace
{
    using StateTest::stateOf;

    // Gives the text as a juce::String, for contains() and substring(). The block must hold at
    // least 9 bytes, because the size minus 9 taken in stateTextOf is unsigned and would wrap
    // round on a shorter one.
    juce::String textOf (const juce::MemoryBlock& block) { return juce::String (StateTest::stateTextOf (block)); }

    // Program 0 as JUCE 7.0.5 writes it: PARAM children in identifier order, plain values as the host
    // ranges give them back (the logarithmic rows carry the normalisation round trip), then the shape.
    const char* const freshStateText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
    "<Lirondo4 tone=\"0\" patchName=\"Twin Lines\" character=\"Any\" factory=\"1\" program=\"0\">"
    "<PARAM id=\"attack\" value=\"5.000000953674316\"/>"
    "<PARAM id=\"bendRange\" value=\"2.0\"/>"
    "<PARAM id=\"bite\" value=\"0.0\"/>"
    "<PARAM id=\"bow\" value=\"0.0\"/>"
    "<PARAM id=\"chorusDepth\" value=\"2.5\"/>"
    "<PARAM id=\"chorusMix\" value=\"0.449999988079071\"/>"
    "<PARAM id=\"chorusRate\" value=\"0.3300000131130219\"/>"
    "<PARAM id=\"couple\" value=\"0.0\"/>"
    "<PARAM id=\"curveDepth\" value=\"1.0\"/>"
    "<PARAM id=\"cutoff\" value=\"3500.000732421875\"/>"
    "<PARAM id=\"damp\" value=\"0.06000000238418579\"/>"
    "<PARAM id=\"decay\" value=\"4.000000953674316\"/>"
    "<PARAM id=\"dethump\" value=\"60.0000114440918\"/>"
    "<PARAM id=\"detune\" value=\"0.0\"/>"
    "<PARAM id=\"direct\" value=\"0.0\"/>"
    "<PARAM id=\"drift\" value=\"0.25\"/>"
    "<PARAM id=\"driftRate\" value=\"0.6000000834465027\"/>"
    "<PARAM id=\"edge\" value=\"0.0\"/>"
    "<PARAM id=\"envAmt\" value=\"1.0\"/>"
    "<PARAM id=\"fFreq\" value=\"1199.999877929688\"/>"
    "<PARAM id=\"fGain\" value=\"0.0\"/>"
    "<PARAM id=\"fWidth\" value=\"0.6000000238418579\"/>"
    "<PARAM id=\"filterCurveDepth\" value=\"1.0\"/>"
    "<PARAM id=\"glide\" value=\"0.0\"/>"
    "<PARAM id=\"glideHold\" value=\"0.0\"/>"
    "<PARAM id=\"glideTime\" value=\"59.99999618530273\"/>"
    "<PARAM id=\"keyTrack\" value=\"0.5\"/>"
    "<PARAM id=\"level\" value=\"0.7699999809265137\"/>"
    "<PARAM id=\"lfoAAmt\" value=\"0.07999999821186066\"/>"
    "<PARAM id=\"lfoARate\" value=\"1.000000238418579\"/>"
    "<PARAM id=\"lfoBAmt\" value=\"0.0\"/>"
    "<PARAM id=\"lfoBRate\" value=\"1.600000262260437\"/>"
    "<PARAM id=\"lineWidth\" value=\"0.699999988079071\"/>"
    "<PARAM id=\"lines\" value=\"3.0\"/>"
    "<PARAM id=\"mA\" value=\"29.99999809265137\"/>"
    "<PARAM id=\"mD\" value=\"300.0\"/>"
    "<PARAM id=\"mR\" value=\"600.000244140625\"/>"
    "<PARAM id=\"mS\" value=\"0.6000000238418579\"/>"
    "<PARAM id=\"master\" value=\"0.800000011920929\"/>"
    "<PARAM id=\"mix\" value=\"0.300000011920929\"/>"
    "<PARAM id=\"morph\" value=\"0.0\"/>"
    "<PARAM id=\"morphTime\" value=\"0.0\"/>"
    "<PARAM id=\"move2\" value=\"0.0\"/>"
    "<PARAM id=\"move3\" value=\"0.0\"/>"
    "<PARAM id=\"move4\" value=\"0.0\"/>"
    "<PARAM id=\"noise\" value=\"0.300000011920929\"/>"
    "<PARAM id=\"oddEven\" value=\"0.0\"/>"
    "<PARAM id=\"otLevel\" value=\"0.800000011920929\"/>"
    "<PARAM id=\"otPitch\" value=\"4.5\"/>"
    "<PARAM id=\"partials\" value=\"6.0\"/>"
    "<PARAM id=\"pluck\" value=\"0.0\"/>"
    "<PARAM id=\"rdamp\" value=\"0.4000000059604645\"/>"
    "<PARAM id=\"res\" value=\"0.1000000014901161\"/>"
    "<PARAM id=\"seed\" value=\"7.0\"/>"
    "<PARAM id=\"sieve\" value=\"0.0\"/>"
    "<PARAM id=\"size\" value=\"0.6000000238418579\"/>"
    "<PARAM id=\"spread\" value=\"9.0\"/>"
    "<PARAM id=\"stretch\" value=\"0.0\"/>"
    "<PARAM id=\"swirl\" value=\"0.0\"/>"
    "<PARAM id=\"t60\" value=\"19.99999618530273\"/>"
    "<PARAM id=\"tailShift\" value=\"6.0\"/>"
    "<PARAM id=\"tilt\" value=\"0.0\"/>"
    "<PARAM id=\"track\" value=\"0.0\"/>"
    "<PARAM id=\"tune2\" value=\"0.0\"/>"
    "<PARAM id=\"tune3\" value=\"0.0\"/>"
    "<PARAM id=\"tune4\" value=\"0.0\"/>"
    "<PARAM id=\"tunnel\" value=\"12.0\"/>"
    "<PARAM id=\"vA\" value=\"3.999998569488525\"/>"
    "<PARAM id=\"vD\" value=\"800.000244140625\"/>"
    "<PARAM id=\"vR\" value=\"1500.00048828125\"/>"
    "<PARAM id=\"vS\" value=\"0.800000011920929\"/>"
    "<PARAM id=\"velAmt\" value=\"1.0\"/>"
    "<PARAM id=\"velLevel\" value=\"0.5\"/>"
    "<PARAM id=\"velMorph\" value=\"0.0\"/>"
    "<PARAM id=\"velPitch\" value=\"0.0\"/>"
    "<PARAM id=\"vibDelay\" value=\"300.0\"/>"
    "<PARAM id=\"vibDepth\" value=\"12.0\"/>"
    "<PARAM id=\"vibRate\" value=\"4.5\"/>"
    "<PARAM id=\"volVel\" value=\"0.6000000238418579\"/>"
    "<PARAM id=\"width\" value=\"0.800000011920929\"/>"
    "<shape barsA=\"1.0000 0.5500 0.4000 0.3000 0.2200 0.1600 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\" "
    "barsB=\"1.0000 0.5500 0.4000 0.3000 0.2200 0.1600 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\" "
    "curveOT=\"-5.0000 0.0000 -4.0000 0.0000 -3.0000 0.0000 -2.0000 0.0000 -1.0000 0.0000 0.0000 0.0000 1.0000 0.0000 2.0000 0.0000 3.0000 0.0000 4.0000 0.0000 5.0000 0.0000\" "
    "curveF=\"-5.0000 0.0000 -4.0000 0.0000 -3.0000 0.0000 -2.0000 0.0000 -1.0000 0.0000 0.0000 0.0000 1.0000 0.0000 2.0000 0.0000 3.0000 0.0000 4.0000 0.0000 5.0000 0.0000\"/>"
    "</Lirondo4>";
}

// The comparison reaches the last digit of each float, so a new default, or a changed round trip
// on a logarithmic row, fails here just as a change to the XML writer does.
TEST (StateText, FreshProcessorWritesTheDocumentedTextByteForByte)
{
    Lirondo4Processor p;
    const auto block = stateOf (p);
    // Eight header bytes and the NUL make 9, the size of a block with empty text. ASSERT ends the
    // test here, since the reads below and the unsigned size minus 9 need those bytes to exist.
    ASSERT_GE (block.getSize(), 9u);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // These four bytes are the magic number 0x21324356 stored lowest byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts the text alone, without header or NUL: a text of 100 bytes makes a
    // block of 109 and stores 100.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // The length comes from the block instead of from the first NUL, so a stray NUL or extra bytes
    // within the text would make the strings differ.
    const std::string text (reinterpret_cast<const char*> (bytes) + 8, block.getSize() - 9);
    EXPECT_EQ (text, std::string (freshStateText));
}

// Program 6 and tone 2 move the processor away from its starting state, so the attribute checks at
// the end cannot pass on a new processor's text, which holds Twin Lines and tone 0.
TEST (StateText, SavingTwiceGivesIdenticalBlocksAndReplacesTheDestination)
{
    Lirondo4Processor p;
    p.setCurrentProgram (6);
    p.selectTone (2);

    juce::MemoryBlock first;
    first.setSize (100000, true); // old contents must go, not be appended to
    p.getStateInformation (first);
    const auto second = stateOf (p);

    // MemoryBlock equality covers size as well as content, so leftovers of the 100000 zero bytes
    // would make the first block differ from the second. It also fails if the first save changes
    // what the next one writes.
    EXPECT_EQ (first, second);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (second.getData()) , 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (second.getData()) + 4),
               (juce::uint32) second.getSize() - 9);
    EXPECT_TRUE (textOf (second).contains ("patchName=\"Wild Lead\""));
    EXPECT_TRUE (textOf (second).contains ("tone=\"2\""));
}

TEST (StateText, NamesAreEscapedAsJuceWritesAttributes)
{
    Lirondo4Processor p;
    auto snapshot = p.captureSnapshot();
    // The name mixes characters that XML reserves with two beyond ASCII. The bytes c3 a9 decode to
    // U+00E9, decimal 233, and e2 99 aa to U+266A, decimal 9834: the numbers in the references
    // expected below.
    snapshot.name = juce::String::fromUTF8 ("Caf\xc3\xa9 <\"&\"> \xe2\x99\xaa");
    p.applySnapshot (snapshot);

    const auto text = textOf (stateOf (p));
    EXPECT_TRUE (text.contains ("patchName=\"Caf&#233; &lt;&quot;&amp;&quot;&gt; &#9834;\""))
        << text.substring (0, 200);
    // A new processor's text has factory="1" and the test edits nothing in the snapshot but its
    // name, so applySnapshot is expected to end with the factory mark cleared.
    EXPECT_TRUE (text.contains ("factory=\"0\""));
}
