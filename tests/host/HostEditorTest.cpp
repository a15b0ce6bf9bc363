// Opens the editor of the built LV2 (through its LV2 UI) and VST3 bundles the way a host does, on a
// private virtual screen: its size, what it paints on the screen, a host-side resize, and 50 openings
// and closings while another thread keeps calling processBlock.

#include "host/HostedForms.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <thread>

namespace
{
using LroHost::Form;

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The screen's pixels, as the X server shows them (the plug-in's editor lives in windows of its own).
struct ScreenPixels
{
    ScreenPixels() : display (XOpenDisplay (nullptr)) {}
    ~ScreenPixels()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    juce::Colour at (int x, int y) const
    {
        XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};
        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                             (juce::uint8) (pixel & 0xff));
    }

    Display* display;
};

int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

// A plug-in's window paints in its own time (an LV2 UI on its host's idle calls): wait for a colour
// to show, up to a few seconds on a busy machine.
void waitForColour (const ScreenPixels& screen, int x, int y, juce::Colour colour)
{
    for (int wait = 0; wait < 100 && distance (screen.at (x, y), colour) > 3; ++wait)
        pumpMessages (50);
}

constexpr int left = 40, top = 40;

// LIRONDO4_SNAPSHOT_DIR=<folder> keeps a picture of the screen there, to look at.
void keepScreenshot (const char* name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("LIRONDO4_SNAPSHOT_DIR", {});
    if (folder.isNotEmpty())
        std::system (("xwd -root -silent | convert xwd:- " + juce::File (folder).getChildFile (name).getFullPathName().quoted())
                         .toRawUTF8());
}

class HostedEditor : public LroHost::FormTest
{
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        if (HasFatalFailure())
            return;
        instance = instantiate();
        ASSERT_NE (instance, nullptr);
        instance->enableAllBuses();
        instance->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
        instance.reset();
        format.reset();
    }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (left, top);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        return editor;
    }

    // JUCE 7.0.5's LV2 hosting answers a configure event of the plug-in's window with an asynchronous
    // call on its embedding component: a host that deletes the window with such a call pending
    // crashes. Like a careful host, hide the window and let every pending call run first.
    static void closeEditor (std::unique_ptr<juce::AudioProcessorEditor> editor)
    {
        editor->setVisible (false);
        editor->removeFromDesktop();
        for (int round = 0; round < 3; ++round)
        {
            std::atomic<bool> reached { false };
            juce::MessageManager::callAsync ([&reached] { reached = true; });
            for (int wait = 0; wait < 100 && ! reached; ++wait)
                pumpMessages (5);
        }
        editor.reset();
        pumpMessages (10);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (HostedEditor, OpensAtTheLogicalSizeAndPaintsTheInstrumentsWindow)
{
    ASSERT_TRUE (instance->hasEditor());
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    pumpMessages (1500);

    EXPECT_EQ (editor->getWidth(), 1060);
    EXPECT_EQ (editor->getHeight(), 740);
    keepScreenshot (GetParam() == Form::lv2 ? "host-lv2.png" : "host-vst3.png");

    // Colours only this editor paints: the meter's ink, the screen's ground, a white key.
    ScreenPixels screen;
    ASSERT_NE (screen.display, nullptr);
    waitForColour (screen, left + 900, top + 30, juce::Colour (0xff0b0806));
    EXPECT_LE (distance (screen.at (left + 900, top + 30), juce::Colour (0xff0b0806)), 3) << "meter";
    EXPECT_LE (distance (screen.at (left + 18, top + 494), juce::Colour (0xff1a0c05)), 3) << "screen ground";
    EXPECT_LE (distance (screen.at (left + 30, top + 702), juce::Colour (0xffefe4cc)), 3) << "white key";
}

TEST_P (HostedEditor, HostSideResizeKeepsTheAspectRatio)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    pumpMessages (800);

    editor->setSize (1325, 1000);
    pumpMessages (800);

    // The window shows the editor at 1325 x 925 (53:37); the host may keep its own window taller.
    keepScreenshot (GetParam() == Form::lv2 ? "host-lv2-resized.png" : "host-vst3-resized.png");
    ScreenPixels screen;
    const float scale = 1325.0f / 1060.0f;
    waitForColour (screen, left + (int) (900 * scale), top + (int) (30 * scale), juce::Colour (0xff0b0806));
    EXPECT_LE (distance (screen.at (left + (int) (900 * scale), top + (int) (30 * scale)), juce::Colour (0xff0b0806)), 3)
        << "meter of the scaled editor";
    EXPECT_LE (distance (screen.at (left + (int) (30 * scale), top + (int) (702 * scale)), juce::Colour (0xffefe4cc)), 3)
        << "white key of the scaled editor";

    if (GetParam() == Form::vst3)
    {
        // A VST3 host asks the plug-in which size it takes.
        EXPECT_EQ (editor->getWidth(), 1325);
        EXPECT_NEAR (editor->getHeight(), 925, 1);
    }
    else
    {
        EXPECT_LE (distance (screen.at (left + 600, top + 960), juce::Colours::black), 3) << "below the editor";
    }
}

TEST_P (HostedEditor, FiftyOpeningsWhileTheAudioThreadPlaysNeitherCrashNorLeakNorStallIt)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<long long> longestGapMs { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        auto last = std::chrono::steady_clock::now();
        int n = 0;
        while (! stop.load())
        {
            juce::MidiBuffer midi;
            if (n % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, (juce::uint8) 100), 0);
            if (n % 40 == 20)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            const auto now = std::chrono::steady_clock::now();
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds> (now - last).count();
            longestGapMs.store (std::max (longestGapMs.load(), (long long) gap));
            last = now;
            ++blocks;
            ++n;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The first opening fills caches (fonts, images) that later ones reuse.
    openEditor().reset();
    pumpMessages (100);
    const auto heapBefore = mallinfo2().uordblks;

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        pumpMessages (40);
        closeEditor (std::move (editor));
    }

    pumpMessages (200);
    const auto heapAfter = mallinfo2().uordblks;
    stop.store (true);
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_LT (longestGapMs.load(), 250) << "the audio thread stalled while the editor opened or closed";
    EXPECT_LT ((long long) heapAfter - (long long) heapBefore, 4ll * 1024 * 1024)
        << "the heap grew by " << ((long long) heapAfter - (long long) heapBefore) << " bytes over 50 openings";
}

INSTANTIATE_TEST_SUITE_P (Forms, HostedEditor, testing::Values (Form::lv2, Form::vst3), LroHost::formName);
} // namespace
