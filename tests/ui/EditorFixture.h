#pragma once

// An editor on a real, prepared processor, as a host would open it, with the helpers the editor tests
// share: driving the audio thread's side in-process, letting the message loop run, putting the window
// on the (virtual) screen, and reading pixels.

#include "processor/Lirondo4Processor.h"
#include "support/ColourDistance.h"
#include "ui/Lirondo4Editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace juce
{
// JUCE's own message pump; the test program has no modal loops to run it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace LroUiTest
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Runs the message loop (timers, asynchronous updates, X events) for about `milliseconds`.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

inline juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

using LroTest::colourDistance;

class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<Lirondo4Processor>();
        processor->prepareToPlay (rate, blockSize);
        editor.reset (dynamic_cast<Lirondo4Editor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // One audio block, with the given MIDI.
    void renderBlock (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor->processBlock (buffer, midi);
    }

    void renderBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::MidiBuffer midi;
            renderBlock (midi);
        }
    }

    void noteOn (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        renderBlock (midi);
    }

    // Audio and editor ticks interleaved as they would run: about 33 ms of audio per tick.
    void playAndTick (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            renderBlocks (3);
            editor->timerCallback();
        }
    }

    // The editor as it would be painted at scale 1, without a window.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // Puts the editor on the virtual screen in a window of its own and gives that window the focus.
    void showOnScreen (bool focus = true)
    {
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        pumpMessages (200);
        if (auto* peer = editor->getPeer(); peer != nullptr && focus)
            peer->grabFocus();
        pumpMessages (200);
    }

    std::unique_ptr<Lirondo4Processor> processor;
    std::unique_ptr<Lirondo4Editor> editor;
};

// Types on the virtual screen's keyboard as a user would (the window with the focus receives it).
inline void xdotool (const juce::String& arguments)
{
    const auto command = "xdotool " + arguments;
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
}
} // namespace LroUiTest
