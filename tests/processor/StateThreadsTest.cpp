#include "StateTestSupport.h"
#include "processor/Lirondo4Processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Run under ThreadSanitizer too (tests/threads): these tests are about who may touch what, and when.

namespace
{
juce::String namedIn (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->getStringAttribute ("patchName") : juce::String ("(unreadable)");
}
} // namespace

TEST (StateThreads, EditorWritesWhileTheHostSavesRestoresAndTheAudioThreadPlays)
{
    Lirondo4Processor p;
    p.prepareToPlay (48000.0, 256);

    Lirondo4Processor donor;
    donor.setCurrentProgram (7);
    const auto donorState = StateTest::stateOf (donor);

    std::atomic<bool> done { false };
    std::atomic<int> unreadable { 0 };
    std::atomic<int> rounds { 0 };

    // The host's own thread: saves, and restores either what it saved or another sound.
    std::thread host ([&]
    {
        for (int round = 0; ! done.load(); ++round)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            const auto name = namedIn (block);
            if (! (name.startsWith ("Take ") || name == "Twin Lines" || name == "Bell Ring"))
                ++unreadable;

            const auto& restored = round % 3 == 0 ? donorState : block;
            p.setStateInformation (restored.getData(), (int) restored.getSize());
            ++rounds;
        }
    });

    // The audio thread plays on through all of it.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int block = 0; ! done.load(); ++block)
        {
            midi.clear();
            if (block % 20 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
        }
    });

    // The editor, on this thread: the descriptors through their setters, the shape under its lock,
    // each change ending with writeExtraState, as bar edits and a saved patch do.
    for (int i = 0; i < 400 || rounds.load() < 20; ++i)
    {
        p.setTone (i % 2 == 0 ? -1 : i % 8);
        p.setPatchName ("Take " + juce::String (i));
        p.setFactory (false);
        {
            const juce::SpinLock::ScopedLockType lock (p.shapeLock);
            p.sharedShape.barsA[i % Lro::numBars] = (float) (i % 100) * 0.01f;
            p.shapeChanged = true;
        }
        p.writeExtraState();
        EXPECT_TRUE (p.getPatchName().isNotEmpty());
        EXPECT_GE (p.getTone(), -1);
        juce::ignoreUnused (p.isFactory());
    }

    done = true;
    host.join();
    audio.join();
    EXPECT_EQ (unreadable.load(), 0);

    // With the host gone, the last write is what a save holds.
    p.setPatchName ("Take last");
    p.setTone (5);
    p.setFactory (false);
    p.writeExtraState();
    const auto saved = StateTest::stateOf (p);
    EXPECT_EQ (namedIn (saved), "Take last");
    Lirondo4Processor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (q.getPatchName(), "Take last");
    EXPECT_EQ (q.getTone(), 5);
    EXPECT_FALSE (q.isFactory());
}
