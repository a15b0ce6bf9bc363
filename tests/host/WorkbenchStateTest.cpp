// The built LV2 and VST3 plug-ins in a host, edited the way a user edits them: the host opens the
// plug-in's own window on a private X server and xdotool clicks the Workbench's bars and presets. The
// plug-in state the host then saves must hold the edited spectra and the drawn tone, and a fresh
// instance restored from it must save the same.

#include "host/HostChecks.h"
#include "host/HostScreen.h"
#include "host/HostedForms.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
using LroHost::Form;

using LroHost::runMessages;

// A left click on the X server at a point of the screen, then time for the plug-in to act on it.
void clickAt (juce::Point<int> screen)
{
    const auto command = "xdotool mousemove " + juce::String (screen.x) + " " + juce::String (screen.y) + " click 1";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
    runMessages (300);
}

// The plug-in's window places its 1060 x 740 canvas at scale 1 in the host's window. The Workbench sits
// at (14, 84) of the canvas; these points are the middles of its controls, and points on the bar plot,
// whose bars start 10 units into the 1004-unit bar editor at (28, 148), 30.75 units apart, with full
// height at y = 12 and the plot bottom at y = 100 of the bar editor.
const juce::Point<int> workbenchButton { 806, 30 };
const juce::Point<int> spectrumBButton { 14 + 185, 84 + 45 };
const juce::Point<int> harmonicsButton { 14 + 705, 84 + 45 };
const juce::Point<int> flatButton { 14 + 857, 84 + 45 };

// An empty bar of the bar editor shows its ground colour, where the player page has a knob.
bool workbenchIsShown (const LroHost::HostScreen& screen)
{
    return LroHost::colourDistance (screen.at (576, 178), juce::Colour (0xff0b0806)) < 12;
}

juce::Point<int> barPoint (int bar, float value)
{
    return { juce::roundToInt (28.0f + 10.0f + 30.75f * ((float) bar + 0.5f)), juce::roundToInt (148.0f + 100.0f - 88.0f * value) };
}

struct SavedSound
{
    juce::String barsA, barsB, curveOT, curveF;
    int tone = 0;
    bool factory = true;
};

// The plug-in's own state inside what the host saves: JUCE's hosts keep it in JUCE's base-64 text, the
// VST3 host as the component's state in an XML element, the LV2 host as a string property of its preset.
juce::MemoryBlock pluginsOwnState (Form form, juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    juce::String encoded;
    if (form == Form::vst3)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (const auto* component = xml->getChildByName ("IComponent"))
                encoded = component->getAllSubText().trim();
    }
    else
    {
        encoded = hostState.toString().fromFirstOccurrenceOf ("<urn:tovena:lirondo4:StateString> \"", false, false)
                      .upToFirstOccurrenceOf ("\"", false, false);
    }

    juce::MemoryBlock own;
    own.fromBase64Encoding (encoded);
    return own;
}

SavedSound soundOf (Form form, juce::AudioPluginInstance& plugin)
{
    const auto block = pluginsOwnState (form, plugin);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (xml == nullptr)
        return {};

    SavedSound sound;
    if (const auto* shape = xml->getChildByName ("shape"))
    {
        sound.barsA = shape->getStringAttribute ("barsA");
        sound.barsB = shape->getStringAttribute ("barsB");
        sound.curveOT = shape->getStringAttribute ("curveOT");
        sound.curveF = shape->getStringAttribute ("curveF");
    }
    sound.tone = xml->getIntAttribute ("tone", 0);
    sound.factory = xml->getBoolAttribute ("factory", true);
    return sound;
}

juce::String bars (std::initializer_list<std::pair<int, const char*>> exceptions, const char* rest)
{
    juce::StringArray items;
    for (int i = 0; i < 32; ++i)
        items.add (rest);
    for (const auto& [bar, value] : exceptions)
        items.set (bar, value);
    return items.joinIntoString (" ");
}

float partialsOf (juce::AudioPluginInstance& plugin)
{
    auto byName = LroHost::tableParametersByName (plugin);
    auto* partials = byName[Lro::paramSpecs[Lro::Row::partials].name];
    if (partials == nullptr)
        return -1.0f;
    return juce::jmap (partials->getValue(), Lro::paramSpecs[Lro::Row::partials].min, Lro::paramSpecs[Lro::Row::partials].max);
}

class WorkbenchInHost : public LroHost::FormTest
{
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        if (HasFatalFailure())
            return;
        fresh = instantiate();
        ASSERT_NE (fresh, nullptr);
        instance->prepareToPlay (48000.0, 512);
        fresh->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        if (editor != nullptr)
            LroHost::closeCarefully (std::move (editor));
        fresh.reset();
        FormTest::TearDown();
    }

    // The plug-in's own window, in a window of the host's at the top-left corner of the screen.
    void openEditor()
    {
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (screen.isOpen());
        ASSERT_TRUE (LroHost::pumpUntil (screen, *editor, [this] { return LroHost::showsIdleEditor (screen, {}); }))
            << "the plug-in's window did not show its player page";
        ASSERT_GE (editor->getWidth(), 1060);
        ASSERT_GE (editor->getHeight(), 740);
    }

    // Clicks at the point until the check passes, letting audio blocks and messages run in between (an
    // LV2 host hands the window's parameter changes on in its blocks); three tries of four seconds.
    void clickUntil (juce::Point<int> point, const std::function<bool()>& check)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            clickAt (point);
            for (int wait = 0; wait < 6; ++wait)
            {
                if (check())
                    return;
                screen.wakeOwnersOf ((unsigned long) editor->getPeer()->getNativeHandle());
                LroHost::pumpMessages (*instance, 48000.0);
            }
        }
        ADD_FAILURE() << "a click at " << point.toString() << " had no effect";
    }

    // `instance` is the one the window edits; `fresh` is restored from its state.
    std::unique_ptr<juce::AudioPluginInstance> fresh;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    LroHost::HostScreen screen;
};

TEST_P (WorkbenchInHost, BarsDrawnInThePluginsWindowRoundTripThroughItsState)
{
    const auto before = soundOf (GetParam(), *instance);
    ASSERT_TRUE (before.barsA.isNotEmpty());
    ASSERT_GE (before.tone, 0) << "the first program has a tone";

    openEditor();
    const auto flatA = bars ({ { 20, "0.5000" } }, "0.7000");
    const auto harmonicsB = juce::String ("1.0000 0.5000 1.0000 0.2500 0.2000 0.1700 0.1400 0.1300 0.1100 0.1000 0.0900 "
                                          "0.0800 0.0800 0.0700 0.0700 0.0600 0.0600 0.0600 0.0500 0.0500 0.0500 0.0500 "
                                          "0.0400 0.0400 0.0400 0.0400 0.0400 0.0400 0.0300 0.0300 0.0300 0.0300");

    // The plug-in's window acts on clicks in its own time (an LV2 user interface when the host gives it
    // idle time), and now and then it misses the first one: each click is repeated until what it does
    // shows, the Workbench page on the screen and each edit in the saved state.
    clickUntil (workbenchButton, [this] { return workbenchIsShown (screen); });
    clickUntil (flatButton, [&] { return soundOf (GetParam(), *instance).barsA == bars ({}, "0.7000"); });
    clickUntil (barPoint (20, 0.5f), [&] { return soundOf (GetParam(), *instance).barsA == flatA; });
    clickAt (spectrumBButton);
    clickUntil (harmonicsButton, [&] { return soundOf (GetParam(), *instance).barsB.startsWith ("1.0000 0.5000 0.3300"); });
    clickUntil (barPoint (2, 1.0f), [&] { return soundOf (GetParam(), *instance).barsB == harmonicsB; });
    LroHost::pumpMessages (*instance, 48000.0);

    const auto edited = soundOf (GetParam(), *instance);
    EXPECT_EQ (edited.barsA, flatA);
    EXPECT_EQ (edited.barsB, harmonicsB);
    EXPECT_EQ (edited.curveOT, before.curveOT);
    EXPECT_EQ (edited.curveF, before.curveF);
    EXPECT_EQ (edited.tone, -1);
    EXPECT_NEAR (partialsOf (*instance), 16.0f, 1.0e-3f) << "the last preset sets 16 partials";

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    fresh->setStateInformation (state.getData(), (int) state.getSize());
    LroHost::pumpMessages (*fresh, 48000.0);

    const auto restored = soundOf (GetParam(), *fresh);
    EXPECT_EQ (restored.barsA, flatA);
    EXPECT_EQ (restored.barsB, harmonicsB);
    EXPECT_EQ (restored.curveOT, before.curveOT);
    EXPECT_EQ (restored.tone, -1);
    EXPECT_NEAR (partialsOf (*fresh), 16.0f, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Forms, WorkbenchInHost, testing::Values (Form::lv2, Form::vst3), LroHost::formName);
} // namespace
