// What the editor repaints and what it keeps: while the wood moves, a tick asks only for the strips that
// moved by a pixel (and the meter), and a window painted tick by tick that way shows the picture that
// one whole paint from nothing shows, at any scale; the still layers follow the view.

#include "EditorFixture.h"
#include "RepaintRecorder.h"

namespace
{
using LroUiTest::RepaintRecorder;

// Largest channel difference over two pictures of one size, and how many pixels differ at all.
struct Difference
{
    int largest = 0;
    int pixels = 0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (const int c = LroUiTest::colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)); c > 0)
            {
                d.largest = juce::jmax (d.largest, c);
                ++d.pixels;
            }
    return d;
}

class EditorRepaint : public LroUiTest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor->setVisible (true); // a hidden editor drops its children's repaint requests
        recorder = new RepaintRecorder (*editor);
        editor->setCachedComponentImage (recorder); // owned by the editor
    }

    void TearDown() override
    {
        editor->setCachedComponentImage (nullptr);
        EditorTest::TearDown();
    }

    // A window of the editor's size at scale 1, painted whole once.
    juce::Image openWindow()
    {
        juce::Image window (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        editor->repaint();
        recorder->paintRequested (window);
        return window;
    }

    // The editor as it looks now, painted whole with its wood and still layers composed anew (a paint
    // at another scale throws away what was composed for this one).
    juce::Image paintedFromNothing()
    {
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
        return snapshot();
    }

    RepaintRecorder* recorder = nullptr;
};

class StripsAtScale : public EditorRepaint, public testing::WithParamInterface<int>
{
};

TEST_P (StripsAtScale, ASteadyLevelRepaintsOnlyTheStripsThatMovedAndTheWindowMatchesAWholePaint)
{
    const int width = GetParam();
    editor->setSize (width, juce::roundToInt (width * 740.0 / 1060.0));
    auto window = openWindow();

    // The level at the top of its range, then held there.
    processor->outputLevel.store (0.1f);
    for (int i = 0; i < 40; ++i)
    {
        editor->timerCallback();
        recorder->paintRequested (window);
    }
    ASSERT_NEAR (editor->woodLevel, 3.5f, 0.01f);

    const double meterShare = 0.01;
    double largestShare = 0.0;
    int ticksThatMoved = 0;
    for (int i = 0; i < 30; ++i)
    {
        editor->timerCallback();
        const double share = recorder->requestedShare();
        largestShare = juce::jmax (largestShare, share);
        ticksThatMoved += share > meterShare ? 1 : 0;
        recorder->paintRequested (window);
    }
    EXPECT_GT (ticksThatMoved, 5) << "the wood hardly moved";
    EXPECT_LT (largestShare, 0.2) << "a tick at a steady level repainted a fifth of the window or more";

    const auto whole = paintedFromNothing();
    const auto difference = compare (window, whole);
    EXPECT_LE (difference.largest, 2) << difference.pixels << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P (Widths, StripsAtScale, testing::Values (1060, 1325, 742));

TEST_F (EditorRepaint, AJumpOfTheLevelMovesManyStripsAndAQuietTickNone)
{
    openWindow();
    for (int i = 0; i < 100; ++i)
        editor->timerCallback();
    recorder->areas.clear();
    editor->timerCallback();
    EXPECT_LT (recorder->requestedShare(), 0.01) << "a quiet tick repaints only the meter";

    processor->outputLevel.store (0.1f);
    editor->timerCallback(); // the level jumps by a quarter of its range
    EXPECT_GT (recorder->requestedShare(), 0.1) << "the strips that the jump moved";
}

TEST_F (EditorRepaint, TheStillLayersFollowTheView)
{
    auto window = openWindow();
    processor->outputLevel.store (0.1f);

    for (const bool workbenchShown : { true, false })
    {
        editor->workbenchButton.setToggleState (workbenchShown, juce::dontSendNotification);
        editor->toggleWorkbench();
        for (int i = 0; i < 5; ++i)
        {
            editor->timerCallback();
            recorder->paintRequested (window);
        }

        const auto difference = compare (window, paintedFromNothing());
        EXPECT_LE (difference.largest, 2) << (workbenchShown ? "Workbench: " : "player: ") << difference.pixels
                                          << " pixels differ";
    }
}

} // namespace
