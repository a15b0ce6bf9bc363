// Opens the editor of the built LV2 (through its LV2 UI) and VST3 bundles the way a host does, on a
// private virtual screen: its size, what it paints on the screen, a host-side resize, and 50 openings
// and closings while another thread keeps calling processBlock.

#include "host/HostScreen.h"
#include "host/HostedForms.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <thread>

namespace
{
using LroHost::Form;

using LroHost::closeCarefully;
using LroHost::colourDistance;
using LroHost::HostScreen;
using LroHost::isShownAt;
using LroHost::pumpUntil;

// Screen pixels are read in absolute coordinates, so each sampled point inside the editor has this
// offset added to it.
constexpr int left = 40, top = 40;

// LIRONDO4_SNAPSHOT_DIR=<folder> keeps a picture of the screen there, to look at; a failed check keeps
// one in any case (in the working folder without that variable) and says where.
void keepScreenshot (const juce::String& name, bool failed)
{
    auto folder = juce::SystemStats::getEnvironmentVariable ("LIRONDO4_SNAPSHOT_DIR", {});
    // A passing check without the variable leaves no picture behind.
    if (folder.isEmpty() && ! failed)
        return;
    const auto file = (folder.isNotEmpty() ? juce::File (folder) : juce::File::getCurrentWorkingDirectory())
                          .getChildFile (failed ? "failed-" + name : name);
    // The command goes through the shell, hence the quoted path. Its exit status is dropped, so a
    // missing tool cannot change the test's result.
    std::system (("xwd -root -silent | convert xwd:- " + file.getFullPathName().quoted()).toRawUTF8());
    if (failed)
        std::cout << "the screen: " << file.getFullPathName() << std::endl;
}

// Runs each test once per plug-in form on an instance prepared at 48 kHz with 512-sample blocks.
// Editors opened here belong to the test and must be gone before TearDown.
class HostedEditor : public LroHost::FormTest
{
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so it has to be
        // checked before instance is used.
        if (HasFatalFailure())
            return;
        instance->enableAllBuses();
        instance->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        // googletest calls TearDown even after a fatal failure in SetUp, when there may be no
        // instance.
        if (instance != nullptr)
            instance->releaseResources();
        FormTest::TearDown();
    }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        // The caller owns the returned editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (left, top);
            // Style flags of 0 ask for no title bar or border, so the content itself starts at
            // left, top.
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        return editor;
    }

    // Waits until the host's window is on the screen at the editor's logical size and every sample
    // shows the instrument's own painting there; whether it did.
    static bool waitUntilShownAtTheLogicalSize (HostScreen& screen, juce::AudioProcessorEditor& editor)
    {
        return pumpUntil (screen, editor, [&]
        {
            return editor.getWidth() == 1060 && editor.getHeight() == 740 && isShownAt (screen, editor, { left, top, 1060, 740 })
                && LroHost::showsIdleEditor (screen, { left, top });
        });
    }
};

TEST_P (HostedEditor, OpensAtTheLogicalSizeAndPaintsTheInstrumentsWindow)
{
    ASSERT_TRUE (instance->hasEditor());
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    // JUCE's generic parameter list is an editor too, so a non-null pointer alone does not prove
    // that the plug-in's own window opened.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);

    HostScreen screen;
    ASSERT_TRUE (screen.isOpen());
    // The result is kept rather than asserted, so that the checks below name what differs and the
    // screenshot is taken while the window is still open.
    const auto painted = waitUntilShownAtTheLogicalSize (screen, *editor);

    EXPECT_EQ (editor->getWidth(), 1060);
    EXPECT_EQ (editor->getHeight(), 740);
    EXPECT_TRUE (isShownAt (screen, *editor, { left, top, 1060, 740 })) << "the host's window is not where it was put";
    for (const auto& sample : LroHost::idleEditorSamples)
        EXPECT_LE (colourDistance (screen.at (left + sample.x, top + sample.y), sample.colour), 3) << sample.what;
    keepScreenshot (GetParam() == Form::lv2 ? "host-lv2.png" : "host-vst3.png", ! painted);
    closeCarefully (std::move (editor));
}

TEST_P (HostedEditor, HostSideResizeKeepsTheAspectRatio)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    HostScreen screen;
    ASSERT_TRUE (screen.isOpen());
    ASSERT_TRUE (waitUntilShownAtTheLogicalSize (screen, *editor));

    // The width grows by 1.25, which makes the matching height 740 x 1.25 = 925; asking for 1000
    // leaves 75 rows too many.
    editor->setSize (1325, 1000);

    // The window shows the editor at 1325 x 925 (53:37); the host may keep its own window taller.
    const float scale = 1325.0f / 1060.0f;
    // Points of the unscaled layout, scaled and then truncated: the meter is read at (40 + 1125,
    // 40 + 37) = (1165, 77).
    const auto meter = juce::Point<int> (left + (int) (900 * scale), top + (int) (30 * scale));
    const auto whiteKey = juce::Point<int> (left + (int) (30 * scale), top + (int) (702 * scale));
    // Row 960 lies between the editor's 925 and the requested 1000, so it falls in the strip the
    // editor must leave black.
    const auto belowTheEditor = juce::Point<int> (left + 600, top + 960);
    const auto meterInk = juce::Colour (0xff0b0806), keyIvory = juce::Colour (0xffefe4cc);
    const auto vst3 = GetParam() == Form::vst3;
    const auto scaled = pumpUntil (screen, *editor, [&]
    {
        return colourDistance (screen.at (meter.x, meter.y), meterInk) <= 3
            && colourDistance (screen.at (whiteKey.x, whiteKey.y), keyIvory) <= 3
            && (vst3 ? editor->getWidth() == 1325 && std::abs (editor->getHeight() - 925) <= 1
                     : colourDistance (screen.at (belowTheEditor.x, belowTheEditor.y), juce::Colours::black) <= 3);
    });

    EXPECT_LE (colourDistance (screen.at (meter.x, meter.y), meterInk), 3) << "meter of the scaled editor";
    EXPECT_LE (colourDistance (screen.at (whiteKey.x, whiteKey.y), keyIvory), 3) << "white key of the scaled editor";
    if (vst3)
    {
        // A VST3 host asks the plug-in which size it takes.
        EXPECT_EQ (editor->getWidth(), 1325);
        EXPECT_NEAR (editor->getHeight(), 925, 1);
    }
    else
    {
        EXPECT_LE (colourDistance (screen.at (belowTheEditor.x, belowTheEditor.y), juce::Colours::black), 3) << "below the editor";
    }
    keepScreenshot (vst3 ? "host-vst3-resized.png" : "host-lv2-resized.png", ! scaled);
    closeCarefully (std::move (editor));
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
            // A note starts every 40 blocks and stops 20 blocks later. The keys cycle through 48,
            // 64 and 56, since 0, 40 and 80 modulo 24 are 0, 16 and 8.
            if (n % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n % 24, (juce::uint8) 100), 0);
            if (n % 40 == 20)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            const auto now = std::chrono::steady_clock::now();
            // Measured from the end of one block to the end of the next, so the sleep and any wait
            // inside processBlock both count.
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds> (now - last).count();
            // This thread is the sole writer, so a separate load and store lose no maximum.
            longestGapMs.store (std::max (longestGapMs.load(), (long long) gap));
            last = now;
            ++blocks;
            ++n;
            // A block holds about 10.7 ms of audio, so calls come faster than real time unless
            // processing is slow.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The first opening fills caches (fonts, images) that later ones reuse.
    openEditor().reset();
    LroHost::runMessages (100);
    // Counts bytes in use across the whole process, not free memory that malloc holds back.
    const auto heapBefore = mallinfo2().uordblks;

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        LroHost::runMessages (40);
        closeCarefully (std::move (editor));
    }

    LroHost::runMessages (200);
    // Read before the audio thread stops, so both readings are taken under the same load.
    const auto heapAfter = mallinfo2().uordblks;
    stop.store (true);
    audio.join();

    // Without this, a thread that barely ran would pass the gap check.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_LT (longestGapMs.load(), 250) << "the audio thread stalled while the editor opened or closed";
    // The casts keep a shrinking heap negative instead of wrapping round. The limit of 4 MiB
    // allows about 84 kB per opening.
    EXPECT_LT ((long long) heapAfter - (long long) heapBefore, 4ll * 1024 * 1024)
        << "the heap grew by " << ((long long) heapAfter - (long long) heapBefore) << " bytes over 50 openings";
}

INSTANTIATE_TEST_SUITE_P (Forms, HostedEditor, testing::Values (Form::lv2, Form::vst3), LroHost::formName);
} // namespace
