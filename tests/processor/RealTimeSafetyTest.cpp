/*
 * Runs processBlock over a wide sweep of block lengths and fails if the audio path allocates
 * memory. Buffers reach full size before measuring starts, then each round loads MIDI and
 * sometimes raises a voice reset or a shape change. A second test confirms that the probe counts
 * at all, since a blind probe would let the sweep pass.
 */
#include "support/AllocationProbe.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
std::vector<int> blockSizes()
{
    std::vector<int> sizes;
    for (int n = 1; n <= 64; ++n)
        sizes.push_back (n);
    // Steps through 67, 198, 329 and so on up to 3997, mostly odd lengths between the powers of
    // two below.
    for (int n = 67; n < 4096; n += 131)
        sizes.push_back (n);
    for (int n : { 128, 256, 512, 1024, 2048, 4095, 4096 })
        sizes.push_back (n);
    return sizes;
}

void fillMidi (juce::MidiBuffer& midi, int n, int step)
{
    midi.clear();
    const int note = 36 + step % 60;
    midi.addEvent (juce::MidiMessage::noteOn (1 + step % 16, note, (juce::uint8) 100), 0);
    // With n = 1 the offsets n / 3, n / 2 and n - 1 are all 0, so the events stay inside the
    // block.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, step % 128), n / 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, (step * 977) % 16384), n / 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, step % 2 == 0 ? 127 : 0), n / 2);
    midi.addEvent (juce::MidiMessage::noteOff (1, note - 7), n - 1);
    if (step % 25 == 24)
        midi.addEvent (juce::MidiMessage::allSoundOff (1), n - 1);
}
} // namespace

TEST (RealTimeSafety, ProcessBlockNeverAllocates)
{
    ProcessorHarness host (48000.0, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    int step = 0;
    for (int n : blockSizes())
    {
        // The last argument keeps the storage reserved for 4096 samples.
        buffer.setSize (2, n, false, false, true);
        fillMidi (midi, n, step++);
        if (step % 10 == 0)
            host->voiceResetCount += 1;
        if (step % 7 == 0)
        {
            const juce::SpinLock::ScopedLockType lock (host->shapeLock);
            host->sharedShape.barsA[0] = (float) step;
            host->shapeChanged = true;
        }

        AllocationProbe probe;
        host->processBlock (buffer, midi);
        ASSERT_EQ (probe.count(), 0u) << "block of " << n;
    }
}

TEST (RealTimeSafety, ProbeSeesAllocations)
{
    // Through a volatile pointer, so the compiler cannot elide the pair.
    static void* (*volatile allocate) (std::size_t) = std::malloc;
    AllocationProbe probe;
    void* p = allocate (64);
    std::free (p);
    EXPECT_EQ (probe.count(), 1u);
}
