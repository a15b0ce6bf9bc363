// The computer keyboard on a real (virtual) screen: the letter keys play through the on-screen
// keyboard, Z and X move its octave, a held note never hangs across an octave change, and only the
// standalone program takes the focus, only while its own window is the active one.

#include "EditorFixture.h"

namespace
{
using LroUiTest::EditorTest;
using LroUiTest::pumpMessages;
using LroUiTest::xdotool;

// In semitone order upwards from C, so the index is the offset from the octave's C: "a" is 0, "w"
// is 1 and "semicolon" is 16. The strings are the key names xdotool expects.
constexpr const char* noteKeys[] = { "a", "w", "s", "e", "d", "f", "t", "g", "y",
                                     "h", "u", "j", "k", "o", "l", "p", "semicolon" };

// The mask 0xffff covers all 16 MIDI channels, so a note left on by a different channel is found
// too.
bool anyNoteOn (juce::MidiKeyboardState& state)
{
    for (int note = 0; note < 128; ++note)
        if (state.isNoteOnForChannels (0xffff, note))
            return true;
    return false;
}

// Hands the key straight to the octave handler, without the window system or the focus. The result
// tells whether the handler consumed it; false lets the key travel on.
bool pressOctaveKey (Lirondo4Editor& editor, juce::juce_wchar character)
{
    return editor.octaveKeys.keyPressed (juce::KeyPress (character, 0, character), &editor.keyboard);
}

class ComputerKeys : public EditorTest
{
protected:
    void SetUp() override
    {
        // The order matters: the editor must exist and be on screen before its keyboard can take
        // the focus, and the focus change arrives only once messages are pumped. A failed
        // assertion here skips the test body, so keys aren't sent to a window that isn't
        // listening.
        EditorTest::SetUp();
        showOnScreen();
        editor->keyboard.grabKeyboardFocus();
        pumpMessages (100);
        ASSERT_TRUE (editor->keyboard.hasKeyboardFocus (false));
    }
};

TEST_F (ComputerKeys, LetterKeysPlayFromMiddleCAtOctaveFour)
{
    auto& state = processor->keyboardState;
    for (int i = 0; i < (int) std::size (noteKeys); ++i)
    {
        xdotool (juce::String ("keydown ") + noteKeys[i]);
        // The key event comes back through the X server, so the state changes only after the
        // message loop has run.
        pumpMessages (60);
        EXPECT_TRUE (state.isNoteOn (1, 60 + i)) << noteKeys[i];
        xdotool (juce::String ("keyup ") + noteKeys[i]);
        pumpMessages (60);
        EXPECT_FALSE (state.isNoteOn (1, 60 + i)) << noteKeys[i];
    }
}

TEST_F (ComputerKeys, ThePressedNoteReachesTheProcessor)
{
    xdotool ("keydown a");
    pumpMessages (60);
    // The key press only changes the keyboard state; the processor picks the note up while it
    // renders blocks.
    renderBlocks (6);
    EXPECT_EQ (processor->displayBlock.note, 60);
    // xdotool leaves the key down on the screen, so it must be released before the next test.
    xdotool ("keyup a");
    pumpMessages (60);
}

TEST_F (ComputerKeys, ZAndXMoveTheOctaveBetweenTwoAndSix)
{
    auto& e = *editor;
    // From octave 4 the third press is already at the limit: it changes nothing but is still
    // consumed.
    const int expected[] = { 3, 2, 2 };
    for (int octave : expected)
    {
        EXPECT_TRUE (pressOctaveKey (e, 'z'));
        EXPECT_EQ (e.keyOctave, octave);
    }

    for (int octave : { 3, 4, 5, 6, 6 })
    {
        EXPECT_TRUE (pressOctaveKey (e, 'X')) << "upper case counts too";
        EXPECT_EQ (e.keyOctave, octave);
    }

    EXPECT_FALSE (pressOctaveKey (e, 'a')) << "note keys go on to the keyboard";
    EXPECT_FALSE (pressOctaveKey (e, 'q'));

    // At octave 6 the letter A plays C6.
    xdotool ("keydown a");
    pumpMessages (60);
    // Two octaves above the default: 60 + 2 * 12 = 84.
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 84));
    xdotool ("keyup a");
    pumpMessages (60);

    // The presses above bypassed the window system; this one takes the whole path through the
    // focused window.
    xdotool ("key z");
    pumpMessages (60);
    EXPECT_EQ (e.keyOctave, 5) << "the real key reaches the octave keys";
}

TEST_F (ComputerKeys, AnOctaveChangeNeverLeavesTheHeldNoteHanging)
{
    auto& state = processor->keyboardState;
    xdotool ("keydown a");
    pumpMessages (60);
    ASSERT_TRUE (state.isNoteOn (1, 60));

    // The letter key is still down here, so the change of octave itself has to release note 60.
    xdotool ("key x");
    pumpMessages (60);
    EXPECT_FALSE (state.isNoteOn (1, 60)) << "the note of the old octave is released";

    // This late release belongs to a key whose note has already ended, and it must not leave a
    // note on in either octave.
    xdotool ("keyup a");
    pumpMessages (60);
    EXPECT_FALSE (anyNoteOn (state));

    // The key plays again afterwards, at the new octave.
    xdotool ("keydown a");
    pumpMessages (60);
    EXPECT_TRUE (state.isNoteOn (1, 72));
    xdotool ("keyup a");
    pumpMessages (60);
    EXPECT_FALSE (anyNoteOn (state));
}

TEST_F (EditorTest, HelpLineNamesTheOctave)
{
    const juce::Rectangle<int> helpLine (16, 723, 400, 15);
    // Only the help line's rectangle is compared, so repainting elsewhere in the editor can't
    // affect the result.
    const auto painted = [this, helpLine] { return snapshot().getClippedImage (helpLine).createCopy(); };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto atFour = painted();
    pressOctaveKey (*editor, 'x');
    const auto atFive = painted();
    pressOctaveKey (*editor, 'z');
    EXPECT_FALSE (same (atFour, atFive));
    // Going back to octave 4 must restore the same pixels, which shows that the difference came
    // from the octave and not from something else that changes between snapshots.
    EXPECT_TRUE (same (atFour, painted()));
}

// The editor's window next to another program's window on the same screen, in the standalone program
// or in a plug-in.
class WindowFocus : public EditorTest, public testing::WithParamInterface<juce::AudioProcessor::WrapperType>
{
protected:
    void SetUp() override
    {
        // The wrapper type is read when a processor is constructed, so it is set before the base
        // class builds one and reset straight afterwards, or later tests would inherit it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (GetParam());
        EditorTest::SetUp();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (processor->wrapperType, GetParam());

        other.setSize (200, 100);
        other.setTopLeftPosition (1200, 20);
        other.setWantsKeyboardFocus (true);
        other.addToDesktop (0);
        other.setVisible (true);
        showOnScreen (false);
        // The other window takes the focus last, after the editor is shown, so each test starts
        // with the editor inactive.
        other.getPeer()->grabFocus();
        pumpMessages (200);
        ASSERT_TRUE (other.getPeer()->isFocused());
    }

    void TearDown() override
    {
        other.removeFromDesktop();
        EditorTest::TearDown();
    }

    // Calls the timer callback directly, so the editor gets at least this many ticks however
    // slowly the real timer runs.
    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
        pumpMessages (100);
    }

    juce::Component other;
};

TEST_P (WindowFocus, NeverTakesTheFocusFromAnotherWindow)
{
    tick (5);
    EXPECT_FALSE (editor->keyboardFocused);
    EXPECT_TRUE (other.getPeer()->isFocused()) << "the editor took the focus from another window";
}

TEST_P (WindowFocus, OnlyTheStandaloneGivesTheKeyboardTheFocusOfItsActiveWindow)
{
    editor->getPeer()->grabFocus();
    pumpMessages (200);
    // The editor waits for its window's focus to settle before acting, so the test ticks one more
    // time than the settling count.
    tick (1 + Lirondo4Editor::focusSettleTicks);

    const bool standalone = GetParam() == juce::AudioProcessor::wrapperType_Standalone;
    // Checks both directions: the standalone must have taken the focus, and the plug-in forms must
    // have left it alone.
    EXPECT_EQ (editor->keyboardFocused, standalone);
    if (standalone)
    {
        EXPECT_TRUE (editor->keyboard.hasKeyboardFocus (false));
    }
}

// GoogleTest allows no spaces in parameterised test names, so they are removed from the
// description.
std::string wrapperName (const testing::TestParamInfo<juce::AudioProcessor::WrapperType>& info)
{
    return juce::String (juce::AudioProcessor::getWrapperTypeDescription (info.param)).removeCharacters (" ").toStdString();
}

INSTANTIATE_TEST_SUITE_P (Forms, WindowFocus,
                          testing::Values (juce::AudioProcessor::wrapperType_Standalone,
                                           juce::AudioProcessor::wrapperType_VST3,
                                           juce::AudioProcessor::wrapperType_LV2),
                          wrapperName);
} // namespace
