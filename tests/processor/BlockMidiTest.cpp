/*
 * Checks how a processor block turns MIDI into key, pedal, pitch-wheel and modulation state. The
 * tests queue messages with sample offsets on a ProcessorHarness, call run to process a block of
 * the given length, and then read the processor's own fields. Queued messages take effect in the
 * run that follows them, so the expectations come after it. Held keys and the pedal carry over
 * from one run to the next on the same host.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (BlockMidi, NotesOnEveryChannelMarkKeysAndPedalDefersRelease)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        // A new host for each channel, so that a key or pedal left down by one channel cannot
        // satisfy the checks of the next.
        ProcessorHarness host;
        host.noteOn (60, 100, 0, channel);
        host.noteOn (64, 100, 0, channel);
        host.run (64);
        EXPECT_TRUE (host->keyDown[60]);
        EXPECT_TRUE (host->keyDown[64]);

        host.controller (64, 64, 0, channel); // 64 is down
        // The pedal goes down at sample 0 and the releases follow at samples 1 and 2, so both find
        // it down and the keys move from keyDown to sustained.
        host.noteOff (60, 1, channel);
        host.midi.addEvent (juce::MidiMessage::noteOn (channel, 64, (juce::uint8) 0), 2); // velocity 0 is a note-off
        host.run (64);
        EXPECT_TRUE (host->sustainPedal);
        EXPECT_FALSE (host->keyDown[60]);
        EXPECT_TRUE (host->sustained[60]);
        EXPECT_TRUE (host->sustained[64]);

        host.noteOn (60, 90, 0, channel); // struck again under the pedal: no longer sustained
        host.run (64);
        EXPECT_FALSE (host->sustained[60]);
        EXPECT_TRUE (host->keyDown[60]);

        // Lifting the pedal ends only what the pedal was holding: 64 had been released, while 60
        // was struck again and is still held.
        host.controller (64, 63, 0, channel); // 63 is up
        host.run (64);
        EXPECT_FALSE (host->sustainPedal);
        EXPECT_FALSE (host->sustained[64]);
        EXPECT_TRUE (host->keyDown[60]);
    }
}

TEST (BlockMidi, AllSoundOffAndAllNotesOffForgetKeysButKeepThePedal)
{
    for (int cc : { 120, 123 })
    {
        for (int channel : { 1, 10, 16 })
        {
            ProcessorHarness host;
            // Pedal, notes and clearing controller use different channels. At sample 10 key 60 is
            // held and 61 is sustained, so both tables have something to clear.
            host.controller (64, 127, 0, 5);
            host.noteOn (60, 100, 0, 3);
            host.noteOn (61, 100, 0, 3);
            host.noteOff (61, 1, 3);
            host.controller (cc, 0, 10, channel);
            host.run (128);
            EXPECT_FALSE (host->keyDown[60]) << cc;
            EXPECT_FALSE (host->sustained[61]) << cc;
            EXPECT_TRUE (host->sustainPedal) << cc;
            for (const auto& voice : host->engine.voices)
                EXPECT_FALSE (voice.active || voice.gate);
        }
    }
}

TEST (BlockMidi, PitchWheelAndModulationWheel)
{
    // The bend is (wheel - 8192) / 8192: 4096 gives -0.5, and the top value 16383 stays just below
    // 1. Dividing by a power of two is exact here, so the results can be compared with EXPECT_EQ.
    const std::pair<int, float> bends[] = { { 0, -1.0f }, { 8192, 0.0f }, { 16383, 8191.0f / 8192.0f }, { 4096, -0.5f } };
    for (const auto& [wheel, expected] : bends)
    {
        ProcessorHarness host;
        host.midi.addEvent (juce::MidiMessage::pitchWheel (7, wheel), 0);
        host.run (32);
        EXPECT_EQ (host->engine.bend.load(), expected) << wheel;
    }

    ProcessorHarness host;
    host.controller (1, 127);
    host.run (32);
    EXPECT_EQ (host->engine.modWheel.load(), 1.0f);
    host.controller (1, 0);
    host.run (32);
    EXPECT_EQ (host->engine.modWheel.load(), 0.0f);
}

TEST (BlockMidi, MalformedMessagesCannotReachOutsideTheNoteTables)
{
    ProcessorHarness host;
    host.raw ({ 0x90, 0xff, 0xff });   // data bytes with the top bit set are masked to 7 bits
    host.raw ({ 0x90, 0x3c });         // too short: ignored
    host.raw ({ 0x80 });               // too short: ignored
    host.raw ({ 0xb0, 0xc0 });         // too short: ignored
    host.raw ({ 0xe0 });               // too short: ignored
    host.raw ({ 0xb0, 0xc0, 0xff });   // controller 64 after masking, value 127
    host.raw ({ 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }); // system exclusive: ignored
    host.raw ({ 0xc0, 0x05 });         // program change: ignored
    host.raw ({ 0xd0, 0x40 });         // channel pressure: ignored
    host.raw ({ 0xa0, 0x3c, 0x40 });   // poly pressure: ignored
    host.run (64);

    // 0xff masked to 7 bits is 127, so the first message strikes key 127. Key 60 (0x3c) is named
    // only by the short note-on and by poly pressure, and neither may press it.
    EXPECT_TRUE (host->keyDown[127]);
    EXPECT_TRUE (host->sustainPedal);
    EXPECT_FALSE (host->keyDown[60]);
    int held = 0;
    for (bool down : host->keyDown)
        held += down ? 1 : 0;
    EXPECT_EQ (held, 1);
}

TEST (BlockMidi, EventsOutsideTheBlockAreLimitedToIt)
{
    ProcessorHarness host;
    // Both offsets lie outside the 64 samples, yet neither note may be dropped or put off: both
    // keys are down after this one block.
    host.noteOn (60, 100, -50);
    host.noteOn (61, 100, 10000);
    host.run (64);
    EXPECT_TRUE (host->keyDown[60]);
    EXPECT_TRUE (host->keyDown[61]);
}

TEST (BlockMidi, OnScreenKeyboardNotesAreMergedIntoTheBlock)
{
    ProcessorHarness host;
    host->keyboardState.noteOn (1, 67, 0.8f);
    host.run (64);
    EXPECT_TRUE (host->keyDown[67]);
    host->keyboardState.noteOff (1, 67, 0.0f);
    host.run (64);
    EXPECT_FALSE (host->keyDown[67]);

    host.noteOn (50);
    host.run (64);
    EXPECT_TRUE (host->keyboardState.isNoteOn (1, 50)); // outside notes show on the keyboard
}
