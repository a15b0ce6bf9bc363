/*
 * Checks that the processor's output depends on nothing but its input, and that processBlock
 * allocates no memory while all eight voices sound and new notes steal them. The first check plays
 * one scripted phrase on two separate harnesses and compares the samples; the second counts
 * allocations around each block.
 */
#include "VoiceProcessorSupport.h"
#include "support/AllocationProbe.h"

#include <gtest/gtest.h>

namespace
{

// Every value derives from step, with no random source, so each call sends the same events. The
// remainders keep offsets inside the 256-sample block and bends within 14 bits.
void playPhrase (SoundingHarness& host, std::vector<float>& left, std::vector<float>& right)
{
    for (int step = 0; step < 40; ++step)
    {
        host.noteOn (40 + (step * 7) % 45, 60 + step % 60, (step * 37) % 256);
        if (step % 3 == 0)
            host.noteOff (40 + (step * 5) % 45, (step * 11) % 256);
        if (step % 4 == 0)
            host.midi.addEvent (juce::MidiMessage::pitchWheel (1, (step * 977) % 16384), 100);
        host.controller (1, (step * 13) % 128, 50);
        host.render (256, 256, &left, &right);
    }
    host.render (4800, 256, &left, &right);
}

TEST (VoiceDeterminism, FreshProcessorsGiveBitIdenticalOutput)
{
    std::vector<float> leftA, rightA, leftB, rightB;
    {
        SoundingHarness host;
        playPhrase (host, leftA, rightA);
    }
    {
        SoundingHarness host;
        playPhrase (host, leftB, rightB);
    }
    ASSERT_EQ (leftA.size(), leftB.size());
    EXPECT_TRUE (leftA == leftB && rightA == rightB);
    float peak = 0.0f;
    for (float s : leftA)
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.01f) << "the phrase must actually sound";
}

TEST (VoiceDeterminism, EightSoundingVoicesAndNoteOnsAllocateNothing)
{
    SoundingHarness host;
    host.setParam (Lro::Row::couple, 0.5f);
    host.setParam (Lro::Row::swirl, 0.5f);
    host.setParam (Lro::Row::bow, 0.3f);
    for (int i = 0; i < 8; ++i)
        host.noteOn (48 + 3 * i, 100, i);
    host.render (4096);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int step = 0; step < 40; ++step)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + step, (juce::uint8) 100), step * 7); // steals
        // This key was struck ten steps earlier, if at all, and stolen two steps ago, so no held
        // voice is released and eight still sound at the end.
        midi.addEvent (juce::MidiMessage::noteOff (1, 30 + step), 300);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (step * 977) % 16384), 400);
        // Created after the events are queued, so that their own allocations stay out of the
        // count.
        AllocationProbe probe;
        host->processBlock (buffer, midi);
        ASSERT_EQ (probe.count(), 0u) << "block " << step;
    }
    int sounding = 0;
    for (const auto& voice : host->engine.voices)
        sounding += voice.active ? 1 : 0;
    EXPECT_EQ (sounding, 8);
}

} // namespace
