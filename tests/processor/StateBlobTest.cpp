/*
 * Feeds setStateInformation with damaged, foreign and hostile blocks and checks that it either
 * rejects them whole or ends with finite, in-range values. Small builders produce the binary
 * layout, a donor processor supplies valid text, and Target records a processor's state so that a
 * rejected block can be shown to have changed nothing. Later tests cover odd but readable content,
 * random damage over many rounds, and saving from one thread while another changes the sound.
 */
#include "StateTestSupport.h"
#include "processor/Lirondo4Processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace
{
    using StateTest::stateOf;

    std::string textOf (const juce::MemoryBlock& block) { return StateTest::stateTextOf (block); }

    // A block in the state layout around any payload, with the length field given or true.
    std::string blockAround (const std::string& payload, juce::int64 lengthField = -1, juce::uint32 magic = 0x21324356)
    {
        // The default of -1 asks for the true payload size. Other values go in as given:
        // 0xffffffff is positive as a 64-bit number, so it passes this test and lands in the field
        // as four 0xff bytes, which read as -1 when signed.
        const auto length = (juce::uint32) (lengthField >= 0 ? lengthField : (juce::int64) payload.size());
        std::string block (8, '\0');
        for (int i = 0; i < 4; ++i)
        {
            // Both fields are written lowest byte first, so the magic 0x21324356 begins with 0x56.
            // With the closing zero byte, a block is always 9 bytes longer than its text.
            block[(size_t) i] = (char) ((magic >> (8 * i)) & 0xff);
            block[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);
        }
        return block + payload + '\0';
    }

    std::string nested (int depth, bool closed)
    {
        std::string text = "<Lirondo4>";
        // The attribute value contains "/>", so a depth check that ignores quotes would take each
        // tag for a closed one and miss the nesting.
        for (int i = 0; i < depth; ++i)
            text += "<a x=\"/>\">";
        if (closed)
            for (int i = 0; i < depth; ++i)
                text += "</a>";
        return text + "</Lirondo4>";
    }

    // Another processor's state, so that a wrongly accepted block would change the target.
    std::string donorText()
    {
        // Program 7 is named "Bell Ring" while Target holds program 1, "Edge Bow", so an accepted
        // donor block is visible in the name alone.
        Lirondo4Processor donor;
        donor.setCurrentProgram (7);
        return textOf (stateOf (donor));
    }

    struct Target
    {
        Lirondo4Processor p;
        juce::MemoryBlock before;
        int resets = 0;

        Target()
        {
            // The program is chosen first, because it changes the very things recorded next. The
            // flag is cleared last so that only a later restore can raise it.
            p.setCurrentProgram (1);
            before = stateOf (p);
            resets = p.voiceResetCount.load();
            p.shapeChanged.store (false);
        }

        // A rejected block must leave no trace: no voice reset, no shape hand-off, the same name,
        // and a saved state identical to the byte.
        void expectUnchanged (const std::string& what)
        {
            EXPECT_EQ (p.voiceResetCount.load(), resets) << what;
            EXPECT_FALSE (p.shapeChanged.load()) << what;
            EXPECT_EQ (p.patchName, "Edge Bow") << what;
            EXPECT_EQ (stateOf (p), before) << what;
        }
    };
}

TEST (StateBlob, BlocksThatAreNotOursChangeNothing)
{
    const auto valid = donorText();
    const auto half = valid.substr (0, valid.size() / 2);

    std::string wrongFourthByte = blockAround (valid);
    // Only the last magic byte differs, 0x22 instead of 0x21, which catches a check that looks at
    // the first three.
    wrongFourthByte[3] = 0x22;

    std::string badUtf8 = valid;
    // Swaps the four letters of "Bell" for four bytes that are not valid UTF-8, so the text keeps
    // its length and only the encoding is wrong.
    badUtf8.replace (badUtf8.find ("Bell Ring"), 4, "\xff\xfe\x80\xc3");

    // The cases go from header faults through length faults to text faults. Strings holding a zero
    // byte are built with an explicit length, because the plain constructor would stop at that
    // byte. The deepest nesting would exhaust the stack of a parser that recurses without a limit.
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "shorter than a header", std::string ("\x56\x43\x32", 3) },
        { "header only", blockAround ("").substr (0, 8) },
        { "wrong fourth byte", wrongFourthByte },
        { "big-endian magic", blockAround (valid, -1, 0x56433221) },
        { "length zero", blockAround (valid, 0) },
        { "negative length", blockAround (valid, 0xffffffff) },
        { "most negative length", blockAround (valid, 0x80000000) },
        { "huge length over a cut text", blockAround (half, 0x7fffffff) },
        { "cut text", blockAround (half) },
        { "length cutting the text", blockAround (valid, (juce::int64) valid.size() - 20) },
        { "invalid UTF-8", blockAround (badUtf8) },
        { "text ending inside a character", blockAround ("<Lirondo4 patchName=\"x\"/>\xe2\x99") },
        { "another root", blockAround ("<Other tone=\"3\"/>") },
        { "a patch file's root", blockAround ("<Lirondo4Patch tone=\"3\"/>") },
        { "not XML", blockAround ("hello, world") },
        { "declaration only", blockAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") },
        { "text starting with a zero byte", blockAround (std::string ("\0", 1) + valid) },
        { "deep nesting, unclosed", blockAround (nested (100000, false)) },
        { "deep nesting, closed", blockAround (nested (100000, true)) },
        { "far deeper than any state", blockAround (nested (100, true)) },
        { "document type", blockAround ("<!DOCTYPE Lirondo4 [<!ENTITY e \"&e;&e;\">]><Lirondo4 patchName=\"&e;\"/>") },
        { "entity name that starts a tag", blockAround ("<Lirondo4 patchName=\"&<a/>;\"/>") },
        { "character reference cut by the end", blockAround ("<Lirondo4 patchName=\"&#x41") },
        { "over-long UTF-8", blockAround ("<Lirondo4 patchName=\"\xc0\x80\"/>") },
        { "oversized", blockAround ("<Lirondo4 patchName=\"" + std::string (3 << 20, 'x') + "\"/>") },
    };

    for (const auto& [what, block] : cases)
    {
        // A fresh target for each case keeps one wrongly accepted block from hiding or causing
        // later failures.
        Target target;
        target.p.setStateInformation (block.data(), (int) block.size());
        target.expectUnchanged (what);
    }

    Target target;
    target.p.setStateInformation (nullptr, 100);
    target.expectUnchanged ("null data");
    // The pointer is good and only the size is negative, so the size has to be checked before it
    // is used as an unsigned length.
    target.p.setStateInformation (valid.data(), INT_MIN);
    target.expectUnchanged ("negative size");
}

TEST (StateBlob, ShallowUnknownContentIsStillRead)
{
    auto valid = donorText();
    const auto insertAt = valid.find ("<shape");
    // Unknown elements four levels deep must not cause a rejection, in contrast to the 100 levels
    // refused above.
    valid.insert (insertAt, "<extra><a><b><c/></b></a></extra>");

    Target target;
    const auto block = blockAround (valid);
    target.p.setStateInformation (block.data(), (int) block.size());
    EXPECT_EQ (target.p.patchName, "Bell Ring");

    // Well-formed, if odd: a state with neither parameters nor extra state.
    const auto odd = blockAround ("<Lirondo4>x<?p?>y</Lirondo4>");
    target.p.setStateInformation (odd.data(), (int) odd.size());
    // The same target held "Bell Ring" a moment ago, so the empty name shows that missing
    // descriptors are reset to defaults and not left over.
    EXPECT_EQ (target.p.patchName, "");
    EXPECT_EQ (target.p.tone, 0);
}

TEST (StateBlob, MangledBlocksNeverCrashOrLetNonFiniteValuesThrough)
{
    const auto valid = blockAround (donorText());
    // The fixed seed makes a failing round repeatable.
    juce::Random random (20261219);
    // One processor takes all the rounds, so whatever an accepted block leaves behind is the
    // starting point of the next.
    Lirondo4Processor p;

    for (int round = 0; round < 400; ++round)
    {
        std::string block = valid;

        switch (random.nextInt (4))
        {
            case 0: // scattered byte changes, header included
                // Counting down to and including 0 gives 1 to 20 changes, never none.
                for (int k = random.nextInt (20); k >= 0; --k)
                    block[(size_t) random.nextInt ((int) block.size())] = (char) random.nextInt (256);
                break;
            case 1: // a cut anywhere
                block.resize ((size_t) random.nextInt ((int) block.size()));
                break;
            case 2: // numbers replaced by words JUCE reads as non-finite
            {
                const char* words[] = { "nan", "inf", "-inf", "1e999", "-1e39" };
                for (int k = 0; k < 30; ++k)
                {
                    // The search starts past the 8 header bytes. It finds nothing when no digit
                    // follows the chosen position, and that try is skipped.
                    const auto at = block.find_first_of ("0123456789", 8 + (size_t) random.nextInt ((int) block.size() - 8));
                    if (at != std::string::npos)
                        block.replace (at, 1, words[random.nextInt (5)]);
                }
                // The words are longer than the digits they replace, so the length field is
                // rewritten. Without that the text would be cut short and rejected before its
                // numbers were read.
                const auto length = (juce::uint32) block.size() - 9;
                std::memcpy (block.data() + 4, &length, 4);
                break;
            }
            default: // markup characters sprinkled into the text
                // The positions run from 8 to size - 2, so the header and the closing zero stay in
                // place. The length field is left as it was, so the last characters also fall
                // outside it.
                for (int k = random.nextInt (10); k >= 0; --k)
                    block.insert ((size_t) (8 + random.nextInt ((int) block.size() - 9)), 1, "<>/\"'&=?!#;"[random.nextInt (11)]);
                break;
        }

        p.setStateInformation (block.data(), (int) block.size());

        for (int row = 0; row < Lro::numParams; ++row)
        {
            const float v = p.paramValues[row]->load();
            ASSERT_TRUE (std::isfinite (v)) << "round " << round << " " << Lro::paramSpecs[row].id;
            ASSERT_GE (v, Lro::paramSpecs[row].min);
            ASSERT_LE (v, Lro::paramSpecs[row].max);
        }

        // Views the shape as a flat run of floats, which works only while ShapeData holds nothing
        // but floats.
        const auto* shape = reinterpret_cast<const float*> (&p.sharedShape);
        for (size_t i = 0; i < sizeof (Lro::ShapeData) / sizeof (float); ++i)
            ASSERT_TRUE (std::isfinite (shape[i])) << "round " << round << " float " << i;
    }

    // Whatever it went through, the processor still saves a state that gives back its sound.
    const auto saved = stateOf (p);
    Lirondo4Processor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());

    const auto expected = p.captureSnapshot();
    const auto restored = q.captureSnapshot();
    for (int row = 0; row < Lro::numParams; ++row)
        EXPECT_NEAR (restored.values[row], expected.values[row], 1.0e-6f * (1.0f + std::abs (expected.values[row])))
            << Lro::paramSpecs[row].id;
    // The fixed part covers rounding to four decimals, and the relative part covers very large
    // bars that a damaged block may have set.
    for (int i = 0; i < Lro::numBars; ++i)
        EXPECT_NEAR (restored.shape.barsA[i], expected.shape.barsA[i], 0.0001f + 1.0e-6f * std::abs (expected.shape.barsA[i]));
    EXPECT_EQ (restored.tone, expected.tone);
    EXPECT_EQ (restored.name, expected.name);
    EXPECT_EQ (restored.character, expected.character);
    EXPECT_EQ (q.factory, p.factory);
    EXPECT_EQ (q.getCurrentProgram(), p.getCurrentProgram());
}

// Each state saved during the changes must still parse as XML. It may fall between two changes, so
// its content is not compared.
TEST (StateBlob, HostSavesWhileTheEditorChangesTheSound)
{
    Lirondo4Processor p;
    std::atomic<bool> done { false };
    // The thread only counts failures, and the count is checked after the join.
    std::atomic<int> unreadable { 0 };

    std::thread host ([&]
    {
        while (! done.load())
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            if (juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()) == nullptr)
                ++unreadable;
        }
    });

    for (int i = 0; i < 60; ++i)
    {
        // Each round makes three changes, so saves can overlap a program change, a tone change and
        // a full snapshot.
        p.setCurrentProgram (i % 9);
        p.selectTone (i % 8);
        auto snapshot = p.captureSnapshot();
        snapshot.name = "Take " + juce::String (i);
        p.applySnapshot (snapshot);
    }

    // Must come before the join, since the thread loops until it sees this flag.
    done = true;
    host.join();
    EXPECT_EQ (unreadable.load(), 0);
    EXPECT_EQ (p.patchName, "Take 59");
}
