// The window as it is built: its controls in order, their texts, states, items and places, the knobs'
// panels and parameters, and the window's size limits.

#include "EditorFixture.h"

#include "engine/sound/FactoryPrograms.h"
#include "engine/text/ParamTable.h"

namespace
{
using LroUiTest::EditorTest;

// What one knob should look like. The position is relative to the body, in unscaled units; the
// size is the same for every knob and is checked in the test itself.
struct KnobExpectation
{
    int paramIndex;
    const char* label;
    const char* panel;
    int x, y;
};

// The order matters: entry i is compared with the editor's knob i. Panels start 257 units apart,
// columns 79 and rows 104, so Strike's first knob at x 22 has its counterpart in String at 22 +
// 257 = 279. Strike has five knobs, the other panels six each.
const KnobExpectation knobTable[] = {
    { 1, "Bright", "Strike", 22, 150 },   { 4, "Metal", "Strike", 101, 150 },   { 20, "Breath", "Strike", 180, 150 },
    { 23, "Bow", "Strike", 22, 254 },     { 15, "Tuning", "Strike", 101, 254 }, { 46, "Sustain", "String", 279, 150 },
    { 47, "Damping", "String", 358, 150 }, { 48, "Vibrato", "String", 437, 150 }, { 33, "Edge", "String", 279, 254 },
    { 34, "Bite", "String", 358, 254 },   { 50, "Vib delay", "String", 437, 254 }, { 26, "Lines", "Motion", 536, 150 },
    { 27, "Spread", "Motion", 615, 150 }, { 29, "Couple", "Motion", 694, 150 }, { 30, "Swirl", "Motion", 536, 254 },
    { 31, "Drift", "Motion", 615, 254 },  { 35, "Tunnel", "Motion", 694, 254 }, { 65, "Attack", "Shape", 793, 150 },
    { 68, "Release", "Shape", 872, 150 }, { 59, "Filter", "Shape", 951, 150 },  { 71, "Chorus", "Shape", 793, 254 },
    { 78, "Space", "Shape", 872, 254 },   { 79, "Volume", "Shape", 951, 254 },
};

// Writes each item as "id:text" in menu order, for example "3:Bowed", so one string comparison
// covers ids, names, order and number of items.
juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));
    return texts;
}

TEST_F (EditorTest, BodyHoldsEveryControlInBuildingOrderWithTheKeyboardLast)
{
    auto& e = *editor;
    // Child order is also drawing order in JUCE, later children lying in front. A control added to
    // the editor must be entered here at the place where it is added.
    std::vector<juce::Component*> expected { &e.soundBox, &e.allOffButton, &e.workbenchButton, &e.loadButton,
                                             &e.saveButton, &e.randomiseButton, &e.varyButton, &e.undoButton,
                                             &e.characterBox };
    for (auto* lock : e.lockButtons)
        expected.push_back (lock);
    expected.push_back (&e.toneBox);
    for (auto* knob : e.knobs)
        expected.push_back (knob);
    expected.push_back (&e.screen);
    expected.push_back (e.workbench.get());
    expected.push_back (&e.keyboard);

    const auto children = e.body.getChildren();
    // Stops the test on a different count, which keeps the indexing below in range and catches
    // children that are not in the list.
    ASSERT_EQ ((size_t) children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (children[(int) i], expected[i]) << "child " << i;

    EXPECT_EQ (e.body.getBounds(), juce::Rectangle<int> (0, 0, 1060, 740));
}

TEST_F (EditorTest, ButtonsCarryTheirTextsPlacesAndToggleStates)
{
    auto& e = *editor;
    // The text serves both as the expected caption and as the label in failure messages.
    struct Row
    {
        juce::TextButton* button;
        const char* text;
        juce::Rectangle<int> bounds;
        bool toggles;
    };
    const Row rows[] = {
        { &e.loadButton, "Load", { 514, 16, 64, 28 }, false },       { &e.saveButton, "Save", { 584, 16, 64, 28 }, false },
        { &e.allOffButton, "All off", { 656, 16, 82, 28 }, false },  { &e.workbenchButton, "Workbench", { 746, 16, 120, 28 }, true },
        { &e.randomiseButton, "Randomise", { 826, 50, 110, 24 }, false }, { &e.varyButton, "Vary", { 940, 50, 52, 24 }, false },
        { &e.undoButton, "Undo", { 996, 50, 48, 24 }, false },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (row.button->getButtonText(), row.text);
        EXPECT_EQ (row.button->getBounds(), row.bounds) << row.text;
        // Only the view switch keeps its state after a click; the others act once and stay unlit.
        EXPECT_EQ (row.button->getClickingTogglesState(), row.toggles) << row.text;
        EXPECT_FALSE (row.button->getToggleState()) << row.text;
    }

    const juce::StringArray lockNames { "Strike", "String", "Motion", "Shape", "Effects" };
    // Must stop the test on a mismatch, since the loop dereferences five entries.
    ASSERT_EQ (e.lockButtons.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        auto* lock = e.lockButtons[i];
        EXPECT_EQ (lock->getButtonText(), lockNames[i]);
        // Each lock is 82 wide with a gap of 4, hence the step of 86. The fifth runs from 736 to
        // 818 and leaves 8 units before "Randomise" at 826.
        EXPECT_EQ (lock->getBounds(), juce::Rectangle<int> (392 + 86 * i, 50, 82, 24));
        EXPECT_TRUE (lock->getClickingTogglesState());
        EXPECT_TRUE (lock->getToggleState()) << "every lock starts lit";
        EXPECT_EQ (lock->getTooltip(), "Randomise and Vary change this part when lit");
    }
}

TEST_F (EditorTest, MenusHoldTheCharactersTonesAndPrograms)
{
    auto& e = *editor;
    EXPECT_EQ (itemTexts (e.characterBox).joinIntoString ("|"),
               "1:Any|2:Pluck|3:Bowed|4:Pad|5:Bell|6:Bass|7:Lead|8:Wild");
    EXPECT_EQ (e.characterBox.getSelectedId(), 1);
    EXPECT_EQ (e.characterBox.getBounds(), juce::Rectangle<int> (276, 50, 108, 24));

    // The eight tones have ids 1 to 8, the tone plus one. The drawn entry sits apart at 100,
    // outside that run.
    EXPECT_EQ (itemTexts (e.toneBox).joinIntoString ("|"),
               "1:Soft|2:Bowed|3:Hollow|4:Reed|5:Vowel|6:Bell|7:Glass|8:Primes|100:Custom (drawn)");
    EXPECT_EQ (e.toneBox.getSelectedId(), processor->getTone() + 1) << "the tone shows before the first tick";
    EXPECT_EQ (e.toneBox.getText(), "Soft");
    EXPECT_EQ (e.toneBox.getBounds(), juce::Rectangle<int> (78, 114, 173, 26));

    const auto& programs = Lro::factoryPrograms();
    // At least, not exactly: the menu may list further sounds after the factory programs.
    ASSERT_GE (e.soundBox.getNumItems(), (int) programs.size());
    for (size_t i = 0; i < programs.size(); ++i)
    {
        // Program i is item i with id i + 1, which the timer and the menu's handler both rely on
        // to match menu and program.
        EXPECT_EQ (e.soundBox.getItemId ((int) i), (int) i + 1);
        EXPECT_EQ (e.soundBox.getItemText ((int) i), programs[i].name);
    }
    EXPECT_EQ (e.soundBox.getBounds(), juce::Rectangle<int> (206, 16, 300, 28));
}

TEST_F (EditorTest, TwentyThreeKnobsInTheirPanelsBoundToTheirRows)
{
    auto& e = *editor;
    // The table is indexed by knob number, so a surplus knob would read past its end if the test
    // went on.
    ASSERT_EQ (e.knobs.size(), (int) std::size (knobTable));

    for (int i = 0; i < e.knobs.size(); ++i)
    {
        const auto& want = knobTable[i];
        auto* knob = e.knobs[i];
        EXPECT_EQ (knob->paramIndex, want.paramIndex) << want.label;
        EXPECT_EQ (knob->label, want.label);
        // The knob carries its panel's name as a component property called "group".
        EXPECT_EQ (knob->getProperties()["group"].toString(), want.panel) << want.label;
        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (want.x, want.y, 80, 104)) << want.label;

        // The slider shows the parameter of its row, over the row's range.
        const auto& spec = Lro::paramSpecs[want.paramIndex];
        // Compared with the live parameter rather than a fixed number, so a change to the first
        // program's values does not break the layout test.
        EXPECT_NEAR (knob->slider.getValue(), processor->paramValues[want.paramIndex]->load(), 1e-4) << spec.id;
        EXPECT_NEAR (knob->slider.getMinimum(), spec.min, 1e-6) << spec.id;
        EXPECT_NEAR (knob->slider.getMaximum(), spec.max, 1e-6) << spec.id;
        // Relative to the knob: of its 104 units of height, 16 stay free above the slider and 17
        // below.
        EXPECT_EQ (knob->slider.getBounds(), juce::Rectangle<int> (0, 16, 80, 71));
    }
}

TEST_F (EditorTest, OtherPartsSitWhereTheLayoutPutsThem)
{
    auto& e = *editor;
    EXPECT_EQ (e.screen.getBounds(), juce::Rectangle<int> (16, 394, 1028, 212));
    // The workbench spans y 84 to 608 and so covers both the panels (86 to 368) and the screen
    // (394 to 606). The two views therefore have to take turns, while the keyboard at 622 stays
    // clear.
    EXPECT_EQ (e.workbench->getBounds(), juce::Rectangle<int> (14, 84, 1032, 524));
    EXPECT_EQ (e.keyboard.getBounds(), juce::Rectangle<int> (16, 622, 1028, 100));
    // Notes 36 to 96 are five octaves and one more C: 5 * 7 + 1 = 36 white keys across the full
    // width.
    EXPECT_FLOAT_EQ (e.keyboard.getKeyWidth(), 1028.0f / 36.0f);
    EXPECT_EQ (e.keyboard.getRangeStart(), 36);
    EXPECT_EQ (e.keyboard.getRangeEnd(), 96);

    ASSERT_EQ (e.sections.size(), 4u);
    const char* names[] = { "Strike", "String", "Motion", "Shape" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (e.sections[(size_t) i].name, names[i]);
        // Panels are 249 wide with gaps of 8, which gives the step of 257; the last one starts at
        // 787 and ends at 1036.
        EXPECT_EQ (e.sections[(size_t) i].x, 16 + 257 * i);
        EXPECT_EQ (e.sections[(size_t) i].y, 86);
        EXPECT_EQ (e.sections[(size_t) i].width, 249);
        EXPECT_EQ (e.sections[(size_t) i].height, 282);
    }

    EXPECT_TRUE (e.screen.isVisible());
    EXPECT_FALSE (e.workbench->isVisible());
    EXPECT_TRUE (e.isTimerRunning());
    // The fixture's playAndTick renders three blocks, 32 ms of audio, for each tick to match this
    // interval.
    EXPECT_EQ (e.getTimerInterval(), 33);
}

TEST_F (EditorTest, WindowScalesWithItsWidthBetweenItsLimitsAtTheFixedAspectRatio)
{
    auto& e = *editor;
    auto* limits = e.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_TRUE (e.isResizable());
    // The limits are 0.7 and 1.5 times the logical 1060 by 740, so both keep the aspect ratio.
    EXPECT_EQ (limits->getMinimumWidth(), 742);
    EXPECT_EQ (limits->getMinimumHeight(), 518);
    EXPECT_EQ (limits->getMaximumWidth(), 1590);
    EXPECT_EQ (limits->getMaximumHeight(), 1110);
    EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1060.0 / 740.0);

    for (const auto& [width, height] : { std::pair { 742, 518 }, std::pair { 1590, 1110 }, std::pair { 1325, 925 } })
    {
        e.setSize (width, height);
        // The scale follows from the width alone: 1325 / 1060 = 1.25.
        const float scale = (float) width / 1060.0f;
        const auto transform = e.body.getTransform();
        EXPECT_FLOAT_EQ (transform.mat00, scale) << width;
        EXPECT_FLOAT_EQ (transform.mat11, scale) << width;
        // Resizing changes only the transform. The body keeps its logical size, so positions
        // inside it hold at every scale.
        EXPECT_EQ (e.body.getBounds(), juce::Rectangle<int> (0, 0, 1060, 740));
    }

    // A host asking for more or less than the limits gets the nearest size the limits allow.
    for (const auto& [asked, expected] : { std::pair { 2400, 1590 }, std::pair { 300, 742 } })
    {
        juce::Rectangle<int> bounds (0, 0, asked, asked * 740 / 1060);
        // The last two flags mark the bottom and right edges as the ones being dragged, like
        // pulling the lower right corner. The 4000 square is large enough not to restrict the
        // result.
        limits->checkBounds (bounds, e.getBounds(), { 0, 0, 4000, 4000 }, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), expected) << asked;
        EXPECT_NEAR (bounds.getHeight(), expected * 740.0 / 1060.0, 1.0) << asked;
    }

    // A host's box of another shape gets the largest editor of the ratio that fits inside it.
    for (const auto& [asked, expected] : { std::pair { juce::Rectangle<int> (0, 0, 1325, 1000), juce::Rectangle<int> (0, 0, 1325, 925) },
                                           std::pair { juce::Rectangle<int> (0, 0, 1500, 900), juce::Rectangle<int> (0, 0, 1289, 900) } })
    {
        auto bounds = asked;
        // No edge is being dragged here, so the box has to be fitted as a whole. At 1325 by 1000
        // the width decides: 1325 * 740 / 1060 = 925. At 1500 by 900 the height decides: 900 *
        // 1060 / 740 is about 1289.
        limits->checkBounds (bounds, e.getBounds(), { 0, 0, 4000, 4000 }, false, false, false, false);
        EXPECT_NEAR (bounds.getWidth(), expected.getWidth(), 1) << asked.toString();
        EXPECT_NEAR (bounds.getHeight(), expected.getHeight(), 1) << asked.toString();
    }
}
} // namespace
