/*
 * Drives the Workbench component through its mouse entry points and button callbacks, without a
 * window, and checks what arrives in the processor. The fixture builds a processor, then a
 * Workbench that refers to it. Most tests put a known shape, partial count or tone into the
 * processor, make one edit, then compare a copy of the shape taken before with one taken after.
 * Tone -1 is the sign that an edit was accepted. Later tests follow the edit further: into the
 * stored state, a saved and restored state, the rendered samples and the painted pixels.
 */
#include "engine/text/FloatText.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"
#include "ui/Workbench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Lro::Row::partials;

// Reads the plain value, not the 0 to 1 one, so tests can compare it with counts such as 6 or 16.
float partialCount (Lirondo4Processor& p) { return p.paramValues[partials]->load(); }

// Goes through the parameter as a host would. setValueNotifyingHost takes a 0 to 1 value, so the
// count has to be converted by the parameter's own range first.
void setPartialCount (Lirondo4Processor& p, float count)
{
    auto* param = p.parameters.getParameter ("partials");
    param->setValueNotifyingHost (param->convertTo0to1 (count));
}

// Returns a copy taken under the lock, so a test can hold the state before an edit and compare it
// with the state after it.
Lro::ShapeData sharedShapeOf (Lirondo4Processor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.shapeLock);
    return p.sharedShape;
}

// Replaces the whole shape and raises the flag under the same lock. It leaves the tone and the
// stored state tree alone, so a test that needs a certain tone sets it separately.
void setSharedShape (Lirondo4Processor& p, const Lro::ShapeData& shape)
{
    const juce::SpinLock::ScopedLockType lock (p.shapeLock);
    p.sharedShape = shape;
    p.shapeChanged = true;
}

// Taking the array by reference keeps its length in the type. The vector lets EXPECT_EQ compare
// all bars by value and exactly; a not-a-number bar would never compare equal, even to itself.
std::vector<float> barsOf (const float (&bars)[Lro::numBars]) { return { std::begin (bars), std::end (bars) }; }

// The Workbench where the editor puts it: 1032 x 524, which makes the bar editor 1004 x 120.
class WorkbenchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The processor has to exist first, because the Workbench is constructed with a reference
        // to it.
        processor = std::make_unique<Lirondo4Processor>();
        workbench = std::make_unique<LroUi::Workbench> (*processor, [] (int) {});
        workbench->setBounds (14, 84, 1032, 524);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the Workbench goes while the processor it refers to is still
        // alive.
        workbench.reset();
        processor.reset();
    }

    LroUi::BarsEditor& bars() { return workbench->barsEditor; }

    std::unique_ptr<Lirondo4Processor> processor;
    std::unique_ptr<LroUi::Workbench> workbench;
};

// The numbers hang together: margins of 14 leave 1032 - 28 = 1004 for the bar editor and the
// viewport. The right-hand buttons are placed from the right edge, 898 + 120 = 1018 = 1032 - 14,
// with gaps of 6, so flatButton ends at 822 + 70 = 892.
TEST_F (WorkbenchTest, PlacesItsControlsAsInTheWorkedExample)
{
    auto& w = *workbench;
    EXPECT_EQ (w.spectrumAButton.getBounds(), juce::Rectangle<int> (14, 32, 110, 26));
    EXPECT_EQ (w.spectrumBButton.getBounds(), juce::Rectangle<int> (130, 32, 110, 26));
    EXPECT_EQ (w.copyButton.getBounds(), juce::Rectangle<int> (898, 32, 120, 26));
    EXPECT_EQ (w.flatButton.getBounds(), juce::Rectangle<int> (822, 32, 70, 26));
    EXPECT_EQ (w.oddHarmonicsButton.getBounds(), juce::Rectangle<int> (746, 32, 70, 26));
    EXPECT_EQ (w.harmonicsButton.getBounds(), juce::Rectangle<int> (670, 32, 70, 26));
    EXPECT_EQ (w.barsEditor.getBounds(), juce::Rectangle<int> (14, 64, 1004, 120));
    EXPECT_EQ (w.viewport.getBounds(), juce::Rectangle<int> (14, 192, 1004, 322));
    // The content is narrower than the 1004 wide viewport less its 8 pixel scroll bar, 996, so it
    // needs no horizontal scrolling.
    EXPECT_EQ (w.inner.getWidth(), 990);
    EXPECT_EQ (w.inner.getHeight(), 1700);
    EXPECT_EQ (w.viewport.getViewedComponent(), &w.inner);
    EXPECT_TRUE (w.spectrumAButton.getToggleState());
    EXPECT_FALSE (w.spectrumBButton.getToggleState());
    EXPECT_EQ (w.spectrumAButton.getRadioGroupId(), 7);
    EXPECT_EQ (w.spectrumBButton.getRadioGroupId(), 7);
    EXPECT_FALSE (w.barsEditor.showsB);
}

TEST_F (WorkbenchTest, Lists78FadersInSixHeadedSectionsOfThreeColumns)
{
    // The row ranges are inclusive and together cover rows 0 to 79. Rows 0 to 25 and 59 to 70 each
    // hold one row more than their section has faders, because the two curve depth rows get no
    // fader: 80 - 2 = 78.
    struct Expected
    {
        const char* title;
        int y, count, firstRow, lastRow;
    };
    const Expected sections[] = {
        { "Strike", 0, 25, 0, 25 },    { "Motion", 500, 7, 26, 32 },          { "String", 688, 22, 33, 54 },
        { "Envelope", 1136, 4, 55, 58 }, { "Filter and volume", 1272, 11, 59, 70 }, { "Effects", 1512, 9, 71, 79 },
    };

    auto& w = *workbench;
    // These counts must hold before the loops index faders and headings, so they are assertions
    // that end the test.
    ASSERT_EQ (w.faders.size(), 78);
    ASSERT_EQ (w.inner.headings.size(), 6u);

    // Runs on across the sections, while n restarts in each, since the faders form one flat list
    // in section order.
    int faderIndex = 0;
    for (size_t s = 0; s < 6; ++s)
    {
        const auto& expected = sections[s];
        const auto& heading = w.inner.headings[s];
        SCOPED_TRACE (expected.title);
        EXPECT_EQ (heading.title, expected.title);
        EXPECT_EQ (heading.area, juce::Rectangle<int> (0, expected.y, 990, 18));

        for (int n = 0; n < expected.count; ++n, ++faderIndex)
        {
            const auto* fader = w.faders[faderIndex];
            EXPECT_GE (fader->paramIndex, expected.firstRow);
            EXPECT_LE (fader->paramIndex, expected.lastRow);
            EXPECT_NE (fader->paramIndex, Lro::Row::curveDepth);
            EXPECT_NE (fader->paramIndex, Lro::Row::filterCurveDepth);
            EXPECT_EQ (fader->getParentComponent(), &w.inner);
            // Three columns at a pitch of 340 end at 680 + 310 = 990, the content width. A
            // section's height follows from its rows: Strike has 25 faders in 9 rows, so 26 + 9 *
            // 52 = 494, and a gap of 6 puts Motion at 500.
            EXPECT_EQ (fader->getBounds(), juce::Rectangle<int> ((n % 3) * 340, expected.y + 26 + (n / 3) * 52, 310, 44));
        }
    }
    EXPECT_EQ (faderIndex, 78);
}

TEST_F (WorkbenchTest, ScrollsVerticallyOnlyWithAnEightPixelBar)
{
    auto& view = workbench->viewport;
    EXPECT_TRUE (view.isVerticalScrollBarShown());
    EXPECT_FALSE (view.isHorizontalScrollBarShown());
    EXPECT_EQ (view.getScrollBarThickness(), 8);
    // 600 is within reach: 1700 of content in a view 322 high can scroll as far as 1378.
    view.setViewPosition (0, 600);
    EXPECT_EQ (view.getViewPositionY(), 600);
    workbench->resized(); // a new layout keeps the scroll position
    EXPECT_EQ (view.getViewPositionY(), 600);
}

// One mouse position in the bar editor's own coordinates and the single bar it should set. The
// value is the height above the plot bottom over 88, in hundredths: y = 34 gives 66 / 88 = 0.75.
// The horizontal range is half open, so x = 994, which is 10 + 32 * 30.75, is already outside.
struct MouseCase
{
    float x, y;
    int bar; // -1: the click is ignored
    float value;
};

// Plot: bars from x = 10 at a pitch of 30.75; full height at y = 12, the plot bottom at y = 100.
const MouseCase mouseCases[] = {
    { 9.9f, 56.0f, -1, 0.0f },   { 994.0f, 56.0f, -1, 0.0f }, { 10.0f, 56.0f, 0, 0.5f },
    { 993.9f, 56.0f, 31, 0.5f }, { 40.7f, 56.0f, 0, 0.5f },   { 40.75f, 56.0f, 1, 0.5f },
    { 500.0f, 12.0f, 15, 1.0f }, { 500.0f, 0.0f, 15, 1.0f },  { 500.0f, -40.0f, 15, 1.0f },
    { 500.0f, 100.0f, 15, 0.0f }, { 500.0f, 119.0f, 15, 0.0f }, { 500.0f, 89.0f, 15, 0.13f }, // 12.5 rounds up
    { 500.0f, 34.0f, 15, 0.75f }, { 500.0f, 78.0f, 15, 0.25f }, { 500.0f, 99.0f, 15, 0.01f },
    { std::numeric_limits<float>::quiet_NaN(), 56.0f, -1, 0.0f },
    { 500.0f, std::numeric_limits<float>::quiet_NaN(), 15, 0.0f },
};

TEST_F (WorkbenchTest, MapsTheMouseToOneBarInHundredths)
{
    // The table of positions is valid at this size only.
    ASSERT_EQ (bars().getWidth(), 1004);
    ASSERT_EQ (bars().getHeight(), 120);

    for (const auto& c : mouseCases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // Each case starts with spectrum A filled with 0.37, a value no case expects, so a bar
        // changed by mistake shows up.
        Lro::ShapeData before = sharedShapeOf (*processor);
        for (auto& bar : before.barsA)
            bar = 0.37f;
        setSharedShape (*processor, before);
        // A tone other than -1 makes an ignored click visible: it must leave 3 in place, while an
        // accepted one gives -1.
        processor->setTone (3);

        bars().setBarFromMouse ({ c.x, c.y });
        const auto after = sharedShapeOf (*processor);

        for (int i = 0; i < Lro::numBars; ++i)
            EXPECT_FLOAT_EQ (after.barsA[i], i == c.bar ? c.value : 0.37f) << "bar " << i;
        EXPECT_EQ (barsOf (after.barsB), barsOf (before.barsB));
        EXPECT_EQ (processor->getTone(), c.bar < 0 ? 3 : -1);
    }
}

// At full size the plot is 984 x 88 inside 1004 x 120, leaving 20 of width and 32 of height
// outside it. With those margins a width of 20 or a height of 32 leaves a plot of zero, and a
// height of 30 a negative one, so a division by the plot size has to be avoided.
TEST_F (WorkbenchTest, IgnoresTheMouseOnAPlotTooSmallForBars)
{
    processor->setTone (3);
    const auto before = sharedShapeOf (*processor);
    for (const auto size : { juce::Rectangle<int> (0, 0, 0, 0), juce::Rectangle<int> (0, 0, 20, 120),
                             juce::Rectangle<int> (0, 0, 1004, 30), juce::Rectangle<int> (0, 0, 1004, 32) })
    {
        bars().setBounds (size);
        for (float x : { -5.0f, 0.0f, 10.0f, 11.0f, 500.0f })
            for (float y : { -5.0f, 0.0f, 12.0f, 20.0f })
                bars().setBarFromMouse ({ x, y });

        // Painting it must not fail either.
        bars().createComponentSnapshot (bars().getLocalBounds().withSize (juce::jmax (1, size.getWidth()),
                                                                            juce::jmax (1, size.getHeight())));
    }
    EXPECT_EQ (barsOf (sharedShapeOf (*processor).barsA), barsOf (before.barsA));
    // Tone 3 was set at the start, so -1 here would mean that one of the clicks was taken as an
    // edit.
    EXPECT_NE (processor->getTone(), -1);
}

TEST_F (WorkbenchTest, DragPaintsEveryBarItPasses)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Builds the event by hand, with the bar editor as both the event component and the
    // originator, so the position is already in its coordinates and no real mouse is needed.
    const auto event = [&] (float x, float y)
    {
        const juce::Point<float> at (x, y);
        return juce::MouseEvent (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &bars(), &bars(), juce::Time::getCurrentTime(),
                                 { 10.0f, 100.0f }, juce::Time::getCurrentTime(), 1, true);
    };

    // The press sets bar 0 to 0, and each drag step lands in the next bar, 11 pixels higher. That
    // is an eighth of 88, so the odd steps end on half a hundredth and round up: 0.125 becomes
    // 0.13 and 0.375 becomes 0.38.
    bars().mouseDown (event (10.0f, 100.0f));
    for (int i = 1; i < 8; ++i)
        bars().mouseDrag (event (10.0f + 30.75f * (float) i + 15.0f, 100.0f - 11.0f * (float) i));

    const auto shape = sharedShapeOf (*processor);
    const float expected[] = { 0.0f, 0.13f, 0.25f, 0.38f, 0.5f, 0.63f, 0.75f, 0.88f };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (shape.barsA[i], expected[i]) << "bar " << i;
}

TEST_F (WorkbenchTest, ABarBeyondThePartialCountRaisesItAndNoOtherDoes)
{
    setPartialCount (*processor, 6);
    bars().setBarFromMouse ({ 10.0f + 30.75f * 3.5f, 56.0f }); // bar 3
    EXPECT_EQ (partialCount (*processor), 6.0f);
    // Bar indices start at 0, so bar 9 is the tenth partial and the count has to become 10 for it
    // to sound.
    bars().setBarFromMouse ({ 10.0f + 30.75f * 9.5f, 56.0f }); // bar 9
    EXPECT_EQ (partialCount (*processor), 10.0f);
    bars().setBarFromMouse ({ 10.0f + 30.75f * 1.5f, 56.0f }); // bar 1: never shrinks
    EXPECT_EQ (partialCount (*processor), 10.0f);
}

TEST_F (WorkbenchTest, SpectrumBButtonEditsSpectrumB)
{
    const auto before = sharedShapeOf (*processor);
    // Calling the callback runs the handler at once, where triggerClick would only post a message.
    // It does not change the button's toggle state, so the test looks at showsB.
    workbench->spectrumBButton.onClick();
    ASSERT_TRUE (bars().showsB);
    bars().setBarFromMouse ({ 12.0f, 12.0f });
    auto after = sharedShapeOf (*processor);
    EXPECT_FLOAT_EQ (after.barsB[0], 1.0f);
    EXPECT_EQ (barsOf (after.barsA), barsOf (before.barsA));

    workbench->spectrumAButton.onClick();
    EXPECT_FALSE (bars().showsB);
}

TEST_F (WorkbenchTest, PresetsFillTheShownSpectrumAndSoundSixteenPartials)
{
    // One over the partial number, rounded to hundredths: partial 8 gives 0.125 and so 0.13,
    // partial 16 gives 0.0625 and so 0.06.
    const std::vector<float> harmonics = { 1.0f,  0.5f,  0.33f, 0.25f, 0.2f,  0.17f, 0.14f, 0.13f, 0.11f, 0.1f, 0.09f,
                                           0.08f, 0.08f, 0.07f, 0.07f, 0.06f, 0.06f, 0.06f, 0.05f, 0.05f, 0.05f, 0.05f,
                                           0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.03f, 0.03f, 0.03f, 0.03f };
    std::vector<float> odd (harmonics);
    // Index 1 is partial 2, so this clears the even partials and keeps the odd ones.
    for (size_t i = 1; i < odd.size(); i += 2)
        odd[i] = 0.0f;
    const std::vector<float> flat (32, 0.7f);

    struct Preset
    {
        juce::TextButton& button;
        const std::vector<float>& bars;
        float partialsBefore;
    };
    auto& w = *workbench;
    // The counts before differ so that 16 is reached from above, from below and from 16 itself;
    // unlike a drawn bar, a preset may lower the count.
    const Preset presets[] = { { w.harmonicsButton, harmonics, 32.0f }, { w.oddHarmonicsButton, odd, 6.0f },
                               { w.flatButton, flat, 16.0f } };

    for (const bool b : { false, true })
    {
        (b ? w.spectrumBButton : w.spectrumAButton).onClick();

        for (const auto& preset : presets)
        {
            SCOPED_TRACE (preset.button.getButtonText() + (b ? " on B" : " on A"));
            setPartialCount (*processor, preset.partialsBefore);
            processor->setTone (2);
            const auto before = sharedShapeOf (*processor);

            preset.button.onClick();

            const auto after = sharedShapeOf (*processor);
            const auto shown = barsOf (b ? after.barsB : after.barsA);
            for (size_t i = 0; i < 32; ++i)
                EXPECT_FLOAT_EQ (shown[i], preset.bars[i]) << "bar " << i + 1;
            // The spectrum that is not shown must stay exactly as it was.
            EXPECT_EQ (barsOf (b ? after.barsA : after.barsB), barsOf (b ? before.barsA : before.barsB));
            EXPECT_EQ (partialCount (*processor), 16.0f);
            EXPECT_EQ (processor->getTone(), -1);
        }
    }
}

TEST_F (WorkbenchTest, CopyToOtherCopiesTheShownSpectrumBothWays)
{
    auto shape = sharedShapeOf (*processor);
    // Two different ramps, one rising and one falling, so the direction of the copy can be told
    // from the result.
    for (int i = 0; i < Lro::numBars; ++i)
    {
        shape.barsA[i] = 0.01f * (float) i;
        shape.barsB[i] = 0.9f - 0.02f * (float) i;
    }
    setSharedShape (*processor, shape);
    setPartialCount (*processor, 7);
    const auto curves = shape;

    workbench->copyButton.onClick(); // A is shown
    auto after = sharedShapeOf (*processor);
    EXPECT_EQ (barsOf (after.barsB), barsOf (shape.barsA));
    EXPECT_EQ (barsOf (after.barsA), barsOf (shape.barsA));
    EXPECT_EQ (partialCount (*processor), 7.0f);

    // The local shape still has the ramp in A, so storing it again with a level B makes the copy
    // back to A visible.
    for (int i = 0; i < Lro::numBars; ++i)
        shape.barsB[i] = 0.5f;
    setSharedShape (*processor, shape);
    workbench->spectrumBButton.onClick();
    workbench->copyButton.onClick();
    after = sharedShapeOf (*processor);
    EXPECT_EQ (barsOf (after.barsA), std::vector<float> (32, 0.5f));
    // The copy concerns the bars alone; both curves have to come through unchanged.
    EXPECT_EQ (std::vector<float> (std::begin (after.curveOT), std::end (after.curveOT)),
               std::vector<float> (std::begin (curves.curveOT), std::end (curves.curveOT)));
    EXPECT_EQ (std::vector<float> (std::begin (after.curveF), std::end (after.curveF)),
               std::vector<float> (std::begin (curves.curveF), std::end (curves.curveF)));
    EXPECT_EQ (processor->getTone(), -1);
}

// Each edit, the stored state and the state a host saves carry the new shape and tone -1.
TEST_F (WorkbenchTest, EveryEditReachesTheStoredStateAndAHostsSave)
{
    auto& w = *workbench;
    // Each entry is a complete edit. The last one draws a bar first, so that the copy has a fresh
    // change to carry over.
    const std::function<void()> edits[] = {
        [&] { bars().setBarFromMouse ({ 200.0f, 40.0f }); },
        [&] { w.harmonicsButton.onClick(); },
        [&] { w.oddHarmonicsButton.onClick(); },
        [&] { w.flatButton.onClick(); },
        [&] { bars().setBarFromMouse ({ 700.0f, 90.0f }); w.copyButton.onClick(); },
    };

    for (const auto& edit : edits)
    {
        // Runs before each edit, because the edit before it left the tone at -1 and the check
        // after this one would otherwise prove nothing.
        processor->setCurrentProgram (2); // a tone and a shape of its own
        ASSERT_GE (processor->getTone(), 0);
        edit();
        const auto shape = sharedShapeOf (*processor);

        const auto tree = processor->parameters.state;
        EXPECT_EQ ((int) tree.getProperty ("tone"), -1);
        // The tree holds the bars as text, so the expected value goes through the same conversion
        // instead of being parsed back.
        EXPECT_EQ (tree.getChildWithName ("shape").getProperty ("barsA").toString(), Lro::floatsToText (shape.barsA));
        EXPECT_EQ (tree.getChildWithName ("shape").getProperty ("barsB").toString(), Lro::floatsToText (shape.barsB));
        EXPECT_TRUE (processor->shapeChanged.load());

        juce::MemoryBlock saved;
        // Saves to a block and loads it into a processor that has never seen the edit, so whatever
        // arrives there came through the saved bytes.
        processor->getStateInformation (saved);
        Lirondo4Processor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        const auto restoredShape = sharedShapeOf (restored);
        EXPECT_EQ (barsOf (restoredShape.barsA), barsOf (shape.barsA));
        EXPECT_EQ (barsOf (restoredShape.barsB), barsOf (shape.barsB));
        EXPECT_EQ (restored.getTone(), -1);
    }
}

// Renders 120 blocks of 256 samples, 30720 in all or 0.64 s at 48 kHz, and returns the left
// channel. The note starts inside a block, at sample 2 * 256 + 17 = 529, and is released at 80 *
// 256 = 20480, so the result includes the release.
std::vector<float> renderNotes (Lirondo4Processor& p)
{
    juce::AudioBuffer<float> buffer (2, 256);
    std::vector<float> out;

    for (int block = 0; block < 120; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 2)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 17);
        if (block == 80)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), 0);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }
    return out;
}

// What the audio thread plays after an edit is the edited shape, exactly: a second processor given the
// same sound through a snapshot renders the same samples, and an unedited one does not.
TEST_F (WorkbenchTest, TheAudioThreadPlaysTheEditedShape)
{
    // Prepared before the edits, so they have to reach a processor that is already set up to play.
    processor->prepareToPlay (48000.0, 256);
    workbench->flatButton.onClick();
    // Bar 20 at full height raises the partial count to 21; the preset on B further down sets it
    // back to 16.
    bars().setBarFromMouse ({ 10.0f + 30.75f * 20.5f, 12.0f });
    workbench->spectrumBButton.onClick();
    workbench->oddHarmonicsButton.onClick();

    Lirondo4Processor same;
    same.applySnapshot (processor->captureSnapshot());
    same.prepareToPlay (48000.0, 256);
    Lirondo4Processor unedited;
    unedited.prepareToPlay (48000.0, 256);

    const auto edited = renderNotes (*processor);
    // The flag is down again once the blocks have been processed, and audioShape, the copy used
    // for playing, then equals the shared shape in both spectra.
    EXPECT_FALSE (processor->shapeChanged.load());
    EXPECT_EQ (barsOf (processor->audioShape.barsA), barsOf (sharedShapeOf (*processor).barsA));
    EXPECT_EQ (barsOf (processor->audioShape.barsB), barsOf (sharedShapeOf (*processor).barsB));
    // Compared sample by sample with no tolerance, so both processors must start from the same
    // state and get the same blocks and notes.
    EXPECT_EQ (edited, renderNotes (same));
    EXPECT_NE (edited, renderNotes (unedited));
}

// Pixels of the bar editor: sounding partials orange, the others dim gold, and no value beyond the plot.
TEST_F (WorkbenchTest, PaintsSoundingBarsOrangeAndClampsValuesToThePlot)
{
    auto shape = sharedShapeOf (*processor);
    for (auto& bar : shape.barsA)
        bar = 0.5f;
    // Values the mouse cannot produce, since it clamps to 0 to 1, are written straight into the
    // shared shape.
    shape.barsA[0] = 5.0f;
    shape.barsA[1] = -3.0f;
    shape.barsA[2] = std::numeric_limits<float>::quiet_NaN();
    setSharedShape (*processor, shape);
    setPartialCount (*processor, 6);

    // Scale 1 makes image pixels equal to component coordinates, so the plot positions can be used
    // directly.
    const auto image = bars().createComponentSnapshot (bars().getLocalBounds(), true, 1.0f);
    const auto centre = [] (int bar) { return juce::roundToInt (10.0f + 30.75f * ((float) bar + 0.5f)); };
    // The largest difference in a single colour channel, from 0 for equal colours to 255. The
    // limits below leave room for small differences in shade.
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()));
    };
    const juce::Colour ink (LroUi::panelInk);

    // Bar 0 holds 5: full height, and nothing above the plot top.
    EXPECT_GT (distance (image.getPixelAt (centre (0), 14), ink), 60);
    // y = 8 lies above the plot top at 12, where a bar drawn at five times full height would show.
    EXPECT_LT (distance (image.getPixelAt (centre (0), 8), ink), 8);
    // Bars 1 and 2 hold -3 and not-a-number: nothing drawn.
    EXPECT_LT (distance (image.getPixelAt (centre (1), 90), ink), 8);
    // y = 90 is 10 pixels above the plot bottom, well inside a bar of 0.5, which reaches up to 56;
    // background here means that no bar was drawn.
    EXPECT_LT (distance (image.getPixelAt (centre (2), 90), ink), 8);
    // Bar 5 is the sixth partial and sounds; bar 6 does not.
    const auto sounding = image.getPixelAt (centre (5), 90);
    const auto silent = image.getPixelAt (centre (6), 90);
    EXPECT_GT (sounding.getRed(), 150);
    EXPECT_GT (distance (sounding, silent), 40);
    // Red minus blue measures how strong the orange is, so the sounding bar must differ in colour
    // and not just in brightness.
    EXPECT_GT (sounding.getRed() - sounding.getBlue(), silent.getRed() - silent.getBlue());
}
} // namespace
