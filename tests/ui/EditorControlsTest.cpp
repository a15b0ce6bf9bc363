// What the small controls do: "All off", the tone menu and what the timer shows of the sound, the
// view switch, the knobs against host-side changes and double-clicks, "Undo" and the lock tooltips.

#include "EditorFixture.h"

#include "engine/sound/FactoryPrograms.h"
#include "engine/text/ParamTable.h"

#include <thread>

namespace
{
using LroUiTest::EditorTest;
using LroUiTest::pumpMessages;

// Throws when no knob has the row, so callers can use the reference unchecked and the test fails
// with a message instead of crashing.
LroUi::Knob& knobFor (Lirondo4Editor& editor, int row)
{
    for (auto* knob : editor.knobs)
        if (knob->paramIndex == row)
            return *knob;
    throw std::runtime_error ("no knob for the row");
}

// Reads the slider rather than the parameter, so a match shows that the knob itself has followed.
// The row picks the format: for t60, 20 reads "20.0 s" and 5 reads "5.00 s".
juce::String knobText (const LroUi::Knob& knob)
{
    return Lro::formatParamValue (knob.paramIndex, (float) knob.slider.getValue());
}

// Hands the component a made-up event with a click count of 2, directly and on the calling thread,
// so the editor needs no window and no messages have to be pumped.
void doubleClick (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &target, &target, now, centre, now, 2, false);
    target.mouseDoubleClick (click);
}

TEST_F (EditorTest, AllOffAsksTheAudioThreadForSilenceOncePerPress)
{
    // The presses are counted from here, so resets made while the fixture was set up do not
    // matter.
    const int before = processor->voiceResetCount.load();
    editor->allOffButton.onClick();
    editor->allOffButton.onClick();
    EXPECT_EQ (processor->voiceResetCount.load(), before + 2);
}

TEST_F (EditorTest, AllOffSilencesASoundingNote)
{
    noteOn (60);
    // With the note's own block this is 21 blocks, about 224 ms of sound. The next check makes
    // sure a note is on display, or the -1 at the end would prove nothing.
    renderBlocks (20);
    ASSERT_GE (processor->displayBlock.note, 0);

    editor->allOffButton.onClick();
    renderBlocks (8); // one display refresh later
    EXPECT_EQ (processor->displayBlock.note, -1);
}

TEST_F (EditorTest, ChoosingAToneSelectsItOnTheProcessor)
{
    // Menu ids are the tone plus one, because a ComboBox keeps id 0 for "nothing selected": id 4
    // is tone 3. The synchronous notification runs the handler before the call returns.
    editor->toneBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (processor->getTone(), 3);
    EXPECT_TRUE (processor->isFactory()) << "a tone keeps the sound's name and flag";

    // "Custom (drawn)" is what the timer shows for drawn spectra, not a tone to choose.
    editor->toneBox.setSelectedId (100, juce::sendNotificationSync);
    EXPECT_EQ (processor->getTone(), 3);
}

TEST_F (EditorTest, TimerShowsTheSoundAndItsToneWithoutCallingTheirHandlers)
{
    editor->timerCallback();
    EXPECT_EQ (editor->soundBox.getSelectedId(), 1);
    EXPECT_EQ (editor->toneBox.getSelectedId(), Lro::factoryPrograms()[0].tone + 1);

    // The program is changed behind the editor's back, as a host would do it. Program 4 has menu
    // id 5.
    processor->setCurrentProgram (4);
    editor->timerCallback();
    EXPECT_EQ (editor->soundBox.getSelectedId(), 5);
    EXPECT_EQ (processor->getCurrentProgram(), 4) << "showing a program does not choose it again";

    // The drawn spectrum (-1) maps to the extra id 100; 0 and 7 are the first and last tones of
    // the menu.
    for (const auto& [tone, id] : { std::pair { -1, 100 }, std::pair { 0, 1 }, std::pair { 7, 8 } })
    {
        processor->setTone (tone);
        editor->timerCallback();
        EXPECT_EQ (editor->toneBox.getSelectedId(), id) << tone;
        EXPECT_EQ (processor->getTone(), tone) << "the tone menu's handler must not run";
    }

    // A sound that is no factory program and no listed file shows its name.
    processor->setFactory (false);
    processor->setPatchName ("Evening bells");
    editor->timerCallback();
    EXPECT_EQ (editor->soundBox.getText(), "Evening bells");
    // A ComboBox whose text matches none of its items reports id 0.
    EXPECT_EQ (editor->soundBox.getSelectedId(), 0);
}

TEST_F (EditorTest, UndoStartsDisabledWithAnEmptyHistory)
{
    EXPECT_FALSE (editor->undoButton.isEnabled());
    editor->timerCallback();
    EXPECT_FALSE (editor->undoButton.isEnabled());

    // The snapshot goes straight into the history, so no button handler takes part. Clear the
    // shown name before the tick, not after it: the tick is what has to enable the button.
    editor->undoHistory.push_back (processor->captureSnapshot());
    editor->shownPatchName = {};
    editor->timerCallback();
    EXPECT_TRUE (editor->undoButton.isEnabled());
}

TEST_F (EditorTest, ViewSwitchShowsTheWorkbenchInPlaceOfTheScreenKnobsAndToneMenu)
{
    auto& e = *editor;
    // triggerClick only posts a message, so nothing has changed until the message loop has run.
    e.workbenchButton.triggerClick();
    pumpMessages (50);

    EXPECT_TRUE (e.workbenchButton.getToggleState());
    EXPECT_EQ (e.workbenchButton.getButtonText(), "Player");
    EXPECT_TRUE (e.workbench->isVisible());
    EXPECT_FALSE (e.screen.isVisible());
    EXPECT_FALSE (e.toneBox.isVisible());
    for (auto* knob : e.knobs)
        EXPECT_FALSE (knob->isVisible()) << knob->label;

    // The casts give the list a single element type; without them the different pointer types
    // would not deduce.
    for (juce::Component* stays : { (juce::Component*) &e.soundBox, (juce::Component*) &e.characterBox,
                                    (juce::Component*) &e.keyboard, (juce::Component*) &e.allOffButton,
                                    (juce::Component*) &e.undoButton, (juce::Component*) e.lockButtons[0] })
        EXPECT_TRUE (stays->isVisible());

    // The screen's data stands still while it is hidden.
    noteOn (72);
    playAndTick (10);
    // 48 is the note the screen shows before any has been played, so the 72 has not reached it.
    EXPECT_EQ (e.screen.lastNote, 48);

    e.workbenchButton.triggerClick();
    pumpMessages (50);
    EXPECT_EQ (e.workbenchButton.getButtonText(), "Workbench");
    EXPECT_FALSE (e.workbench->isVisible());
    EXPECT_TRUE (e.screen.isVisible());
    EXPECT_TRUE (e.toneBox.isVisible());
    for (auto* knob : e.knobs)
        EXPECT_TRUE (knob->isVisible()) << knob->label;

    // No new note is played here: the 72 sent while the screen was hidden must still be available
    // to the first ticks after the switch back.
    playAndTick (2);
    EXPECT_EQ (e.screen.lastNote, 72);
}

TEST_F (EditorTest, KnobFollowsTheHostAndReturnsToTheTableDefaultOnDoubleClick)
{
    auto& sustain = knobFor (*editor, Lro::Row::t60);
    auto* param = processor->parameters.getParameter ("t60");
    ASSERT_NE (param, nullptr);

    // The host interface takes values from 0 to 1, hence the conversion from seconds. This runs on
    // the message thread, and the knob has to show the change without any pumping.
    param->setValueNotifyingHost (param->convertTo0to1 (20.0f));
    EXPECT_EQ (knobText (sustain), "20.0 s");

    doubleClick (sustain.slider);
    EXPECT_EQ (knobText (sustain), "30.0 s");
    EXPECT_NEAR (processor->paramValues[Lro::Row::t60]->load(), 30.0f, 1e-3f);

    // A host's automation thread: the knob follows once the message thread has run.
    std::thread host ([param] { param->setValueNotifyingHost (param->convertTo0to1 (5.0f)); });
    // Joining first makes sure the change has been made before the pump starts, so the wait only
    // has to cover its delivery.
    host.join();
    pumpMessages (100);
    EXPECT_EQ (knobText (sustain), "5.00 s");
}

TEST_F (EditorTest, KnobDragMovesTheHostParameterAndReportsItsRow)
{
    int reported = -1;
    // This knob stands apart from the editor's own. It is declared after the variable its callback
    // captures by reference, so it is destroyed first.
    LroUi::Knob knob (*processor, Lro::Row::cutoff, "Filter", [&reported] (int row) { reported = row; });
    knob.setBounds (0, 0, 80, 104);
    // Setting the slider stands in for a drag. A slider notifies only when its value changes, so
    // the parameter must not already be at its minimum.
    knob.slider.setValue (knob.slider.getMinimum(), juce::sendNotificationSync);
    EXPECT_EQ (reported, Lro::Row::cutoff);
    EXPECT_NEAR (processor->paramValues[Lro::Row::cutoff]->load(), Lro::paramSpecs[Lro::Row::cutoff].min, 1e-3f);
}

TEST_F (EditorTest, LockTooltipsHaveAWindowToAppearIn)
{
    // The tooltip window is looked for among the editor's direct children; the body's child list,
    // checked in the layout test, has no place for it.
    juce::TooltipWindow* tips = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* window = dynamic_cast<juce::TooltipWindow*> (child))
            tips = window;

    ASSERT_NE (tips, nullptr) << "nothing would show the lock buttons' tooltips";
    EXPECT_EQ (tips->getParentComponent(), editor.get());
    auto* lock = dynamic_cast<juce::TooltipClient*> (editor->lockButtons[2]);
    ASSERT_NE (lock, nullptr);
    EXPECT_EQ (lock->getTooltip(), "Randomise and Vary change this part when lit");
}
} // namespace
