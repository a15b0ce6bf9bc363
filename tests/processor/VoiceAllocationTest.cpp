/*
 * Checks how notes are given to the engine's eight voices and how those voices are let go, by
 * queueing MIDI at sample offsets, running the processor and reading the voice slots directly.
 * After an ordinary release a slot's gate falls at once, while active stays set until the volume
 * envelope has died away. Times follow from 48 kHz, where 48 samples last 1 ms.
 */
#include "VoiceProcessorSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST (VoiceAllocation, NotesSoundThroughTheWholeBlock)
{
    SoundingHarness host;
    host.noteOn (60, 100);
    std::vector<float> left;
    host.render (9600, 256, &left);
    float peak = 0.0f;
    for (float s : left)
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (peak, 1.01f);
}

// The comparisons are exact, so multiplying by a rounded 1/127 instead of dividing could fail by a
// single bit.
TEST (VoiceAllocation, MidiVelocityIsDividedBy127)
{
    SoundingHarness host;
    host.noteOn (60, 127);
    host.noteOn (62, 1, 3);
    host.noteOn (64, 64, 7);
    host.run (64);
    EXPECT_EQ (host.voiceFor (60)->velocity, 1.0f);
    EXPECT_EQ (host.voiceFor (62)->velocity, 1.0f / 127.0f);
    EXPECT_EQ (host.voiceFor (64)->velocity, 64.0f / 127.0f);
}

TEST (VoiceAllocation, NinthNoteStealsTheOldestEvenWhileHeld)
{
    SoundingHarness host;
    for (int i = 0; i < 8; ++i)
        host.noteOn (60 + i, 100, i * 10);
    host.run (256);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (host->engine.voices[i].note, 60 + i);

    host.noteOn (80, 100, 5);
    host.run (64); // inside the 4 ms attack
    const auto& stolen = host->engine.voices[0];
    EXPECT_EQ (stolen.note, 80);
    EXPECT_TRUE (stolen.gate);
    // Serials count note-ons from 1: the eight held notes took 1 to 8, so this one gets 9.
    EXPECT_EQ (stolen.serial, 9);
    EXPECT_EQ (stolen.volumeEnv.stage, 1) << "the stolen note starts afresh, not in release";
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE (host->engine.voices[i].gate);

    host.noteOn (81, 100); // the next oldest is now note 61
    host.run (32);
    EXPECT_EQ (host->engine.voices[1].note, 81);
}

TEST (VoiceAllocation, FreeVoicesGoLowestFirstEvenBesideAReleasingSameNote)
{
    SoundingHarness host;
    host.noteOn (60, 100);
    host.noteOn (62, 100);
    host.run (64);
    host.noteOff (60);
    host.run (64);
    ASSERT_TRUE (host->engine.voices[0].active);
    EXPECT_FALSE (host->engine.voices[0].gate);
    EXPECT_EQ (host->engine.voices[0].volumeEnv.stage, 3);

    // The default release is about 1500 ms and just 64 samples, 1.3 ms, have passed, so voice 0 is
    // still active and voice 1 is held. Voice 2 is therefore the lowest free one.
    host.noteOn (60, 100);
    host.run (64);
    EXPECT_EQ (host->engine.voices[2].note, 60);
    EXPECT_TRUE (host->engine.voices[2].gate);
    EXPECT_FALSE (host->engine.voices[0].gate);
}

TEST (VoiceAllocation, ReleasedVoiceFreesWhenItsEnvelopeEnds)
{
    SoundingHarness host;
    host.setParam (Lro::Row::vR, 50.0f);
    host.noteOn (60, 100);
    host.run (2048);
    host.noteOff (60);
    host.run (32);
    ASSERT_TRUE (host->engine.voices[0].active);
    // 12000 samples are 250 ms, twice the 125 ms that 2.5 releases take.
    host.render (48000 / 4); // 2.5 releases of 50 ms take the level below 1e-5
    EXPECT_FALSE (host->engine.voices[0].active);
}

TEST (VoiceAllocation, SustainPedalHoldsAndReStrikesUnderThePedal)
{
    SoundingHarness host;
    host.controller (64, 64);
    host.noteOn (60, 100, 1);
    host.noteOff (60, 100);
    host.run (256);
    EXPECT_TRUE (host->engine.voices[0].gate) << "the pedal holds the released key";

    host.noteOn (60, 90, 10); // struck again: the old voice releases, a new one starts
    host.run (256);
    EXPECT_FALSE (host->engine.voices[0].gate);
    EXPECT_EQ (host->engine.voices[0].volumeEnv.stage, 3);
    EXPECT_TRUE (host->engine.voices[1].gate);
    EXPECT_EQ (host->engine.voices[1].note, 60);

    // The key goes up with the pedal still down, so the gate must last until the pedal rises.
    host.noteOff (60, 0);
    host.run (64);
    EXPECT_TRUE (host->engine.voices[1].gate);
    host.controller (64, 63, 20); // 63 is pedal up
    host.run (64);
    EXPECT_FALSE (host->engine.voices[1].gate);
}

// One sample lasts about 2.08e-5 s, far more than the 1e-7 tolerance on voice.time, so a cut one
// sample early or late fails.
TEST (VoiceAllocation, AllSoundOffAndAllNotesOffCutEveryVoiceAtTheirSample)
{
    for (int cc : { 120, 123 })
    {
        SoundingHarness host;
        for (int i = 0; i < 5; ++i)
            host.noteOn (50 + i, 100);
        host.controller (cc, 0, 100);
        host.run (256);
        for (int i = 0; i < 5; ++i)
        {
            const auto& voice = host->engine.voices[i];
            EXPECT_FALSE (voice.active || voice.gate) << cc;
            // Rendered for exactly the 100 samples before the controller.
            EXPECT_NEAR (voice.time, 100.0f / 48000.0f, 1e-7f) << cc;
        }
    }
}

} // namespace
