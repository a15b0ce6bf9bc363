/*
 * Plays one note through a whole processor and reads the pitch from the sounding voice's own state
 * instead of analysing the audio. Parameters are set first, then a note and a controller are
 * queued as MIDI for the next block. Rendering in short blocks lets the pitch settle, or samples
 * it as it moves.
 */
#include "VoiceProcessorSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace Row = Lro::Row;

// Cents of the partial bank's fundamental, which equals the key frequency with tracking on.
double fundamentalCents (SoundingHarness& host, int note)
{
    const Lro::Voice* voice = host.voiceFor (note);
    // NAN fails EXPECT_NEAR, so a note that isn't sounding can't pass as one in tune.
    if (voice == nullptr)
        return NAN;
    return 1200.0 * std::log2 (voice->partialFreq[0] / (440.0 * std::pow (2.0, (note - 69) / 12.0)));
}

TEST (VoicePitchControl, BendWheelMovesThePitchByTheRange)
{
    // The bend is (wheel - 8192) / 8192 * 200 cents: 12288 gives 100, and 16383 stops one step
    // short of the full range at 199.976.
    const std::pair<int, double> cases[] = { { 0, -200.0 }, { 8192, 0.0 }, { 16383, 199.976 }, { 12288, 100.0 } };
    for (const auto& [wheel, cents] : cases)
    {
        SoundingHarness host;
        host.setParam (Row::track, 1.0f);
        host.setParam (Row::vibDepth, 0.0f);
        host.setParam (Row::bendRange, 2.0f);
        host.noteOn (57, 100);
        host.midi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), 0);
        host.render (4800, 32); // the smoother settles within a few dozen sub-blocks
        EXPECT_NEAR (host->engine.bendCentsSmoothed, cents, 0.01) << wheel;
        EXPECT_NEAR (fundamentalCents (host, 57), cents, 0.05) << wheel;
    }
}

TEST (VoicePitchControl, ModulationWheelAddsThirtyFiveCentVibrato)
{
    SoundingHarness host;
    host.setParam (Row::track, 1.0f);
    host.setParam (Row::vibDepth, 0.0f);
    host.setParam (Row::vibRate, 5.0f);
    host.noteOn (69, 100);
    // The depth parameter is 0, so the whole swing must come from the wheel at its maximum.
    host.controller (1, 127);
    double lowest = 0.0, highest = 0.0;
    for (int block = 0; block < 1500; ++block) // one second in sub-blocks
    {
        host.run (32);
        const double c = fundamentalCents (host, 69);
        lowest = std::min (lowest, c);
        highest = std::max (highest, c);
    }
    EXPECT_NEAR (highest, 35.0, 0.05);
    EXPECT_NEAR (lowest, -35.0, 0.05);
}

} // namespace
