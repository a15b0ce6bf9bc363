#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
using Events = std::function<void (ProcessorHarness&, int blockStart, int blockLength)>;

// Renders `total` samples in blocks of the given lengths (repeating the last), letting `events` queue
// MIDI for each block first. Returns the left channel.
std::vector<float> renderWithBlocks (const std::vector<int>& lengths, int total, const Events& events)
{
    ProcessorHarness host;
    std::vector<float> left;
    int start = 0;
    for (size_t b = 0; start < total; ++b)
    {
        const int n = std::min (lengths[std::min (b, lengths.size() - 1)], total - start);
        events (host, start, n);
        host.run (n);
        left.insert (left.end(), host.buffer.getReadPointer (0), host.buffer.getReadPointer (0) + n);
        start += n;
    }
    return left;
}

// Queues a message at absolute sample `at` if it falls in the block.
void at (ProcessorHarness& host, int blockStart, int n, int at, const juce::MidiMessage& message)
{
    if (at >= blockStart && at < blockStart + n)
        host.midi.addEvent (message, at - blockStart);
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float x : samples)
        peak = std::max (peak, std::abs (x));
    return peak;
}
} // namespace

TEST (BlockTiming, AnEventSplitsTheBlockExactlyWhereABlockBoundaryWould)
{
    // Voices render in sub-blocks that start at every stretch, so an event in mid-block must give the
    // same sound as a block that starts on the event's sample.
    const int total = 12000;
    const int positions[] = { 100, 3333, 5000, 7001, 9000 };
    const auto script = [&] (int shift) {
        return [&, shift] (ProcessorHarness& host, int start, int n) {
            at (host, start, n, positions[0] + shift, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110));
            at (host, start, n, positions[1] + shift, juce::MidiMessage::noteOn (2, 67, (juce::uint8) 90));
            at (host, start, n, positions[2] + shift, juce::MidiMessage::pitchWheel (1, 12000));
            at (host, start, n, positions[3] + shift, juce::MidiMessage::noteOff (1, 60));
            at (host, start, n, positions[4] + shift, juce::MidiMessage::allSoundOff (3));
        };
    };

    const auto reference = renderWithBlocks ({ 512 }, total, script (0));
    ASSERT_GT (peakOf (reference), 1e-3f) << "the notes should sound";

    std::vector<int> boundaries;
    for (int b = 512; b < total; b += 512)
        boundaries.push_back (b);
    boundaries.insert (boundaries.end(), std::begin (positions), std::end (positions));
    std::sort (boundaries.begin(), boundaries.end());
    std::vector<int> lengths;
    int previous = 0;
    for (int b : boundaries)
    {
        lengths.push_back (b - previous);
        previous = b;
    }
    lengths.push_back (512);

    EXPECT_EQ (renderWithBlocks (lengths, total, script (0)), reference);
    EXPECT_NE (renderWithBlocks ({ 512 }, total, script (1)), reference);
}

TEST (BlockTiming, EventsBeyondTheBlockActAtItsEnd)
{
    // A note-on placed after the block's end starts with the next block, as one at the next block's
    // first sample does; a note-off there releases the note only after the whole block has sounded.
    const auto late = renderWithBlocks ({ 512 }, 4096, [] (ProcessorHarness& host, int start, int) {
        if (start == 512)
            host.noteOn (60, 110, 5000);
        if (start == 2048)
            host.noteOff (60, 700);
    });
    const auto onTime = renderWithBlocks ({ 512 }, 4096, [] (ProcessorHarness& host, int start, int) {
        if (start == 1024)
            host.noteOn (60, 110, 0);
        if (start == 2560)
            host.noteOff (60, 0);
    });

    ASSERT_GT (peakOf (onTime), 1e-3f);
    EXPECT_EQ (late, onTime);
}

TEST (BlockTiming, AllSoundOffSilencesTheVoicesFromItsOwnSample)
{
    ProcessorHarness host;
    host.setParam (Lro::Row::mix, 0.0f);
    host.setParam (Lro::Row::chorusMix, 0.0f);
    host.noteOn (60, 127);
    host.render (4800);
    host.controller (120, 0, 300);
    std::vector<float> left;
    host.render (2048, 2048, &left);

    const int latency = host->getLatencySamples();
    float before = 0.0f, after = 0.0f;
    for (int i = 0; i < 300 + latency; ++i)
        before = std::max (before, std::abs (left[(size_t) i]));
    for (int i = 300 + latency; i < 2048; ++i)
        after = std::max (after, std::abs (left[(size_t) i]));
    EXPECT_GT (before, 1e-3f);
    EXPECT_EQ (after, 0.0f);
}

TEST (BlockTiming, DisplayShowsTheNewestVoicesDelayLines)
{
    struct Case { int note; float period; int samples; };
    for (const auto& c : { Case { 69, 109.0909f, 436 }, Case { 21, 1745.45f, 4096 }, Case { 120, 5.7334f, 256 } })
    {
        ProcessorHarness host;
        host.setParam (Lro::Row::lines, 3.0f);
        host.noteOn (40);
        host.noteOn (c.note, 100, 10);
        host.run (1600); // counts down from 0, so this block refreshes

        const auto& shown = host->displayBlock;
        ASSERT_EQ (shown.note, c.note);
        EXPECT_EQ (shown.lineCount, 3);
        EXPECT_NEAR (shown.period, c.period, c.period * 1e-3f);
        EXPECT_EQ (shown.sampleCount, c.samples);

        const Lro::Voice* voice = nullptr;
        for (const auto& v : host->engine.voices)
            if (v.active && v.note == c.note)
                voice = &v;
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (shown.envLevel, voice->volumeEnv.amp);
        for (int k = 0; k < 3; ++k)
        {
            const auto& line = voice->delayLines[k];
            for (int i = 0; i < shown.sampleCount; ++i)
            {
                const auto index = ((uint32_t) line.writePos - (uint32_t) shown.sampleCount + (uint32_t) i) & (uint32_t) Lro::lineMask;
                ASSERT_EQ (shown.lineWaves[k][i], line.buffer[index]) << "line " << k << " sample " << i;
            }
        }
    }
}
