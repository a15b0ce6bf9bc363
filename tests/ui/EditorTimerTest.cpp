// The timer's view of the processor: the display copy, the spectrum and its floor, the wood's level,
// phase and peak, what it repaints, and the scope's reads of the output ring for any note.

#include "EditorFixture.h"

#include <cmath>

namespace
{
using LroUiTest::EditorTest;

TEST_F (EditorTest, SpectrumStartsAtItsFloorAndDecaysTowardsItAtSilence)
{
    for (float db : editor->screen.spectrumDb)
        ASSERT_EQ (db, LroUi::Screen::silentDb);

    editor->screen.spectrumDb[100] = -20.0f;
    editor->timerCallback();
    EXPECT_NEAR (editor->screen.spectrumDb[100], -100.0f, 0.01f) << "halfway to -180 dB per tick";
    editor->timerCallback();
    EXPECT_NEAR (editor->screen.spectrumDb[100], -140.0f, 0.01f);
}

TEST_F (EditorTest, DisplayCopyFollowsTheNewestVoiceAndKeepsTheLastNote)
{
    auto& screen = editor->screen;
    editor->timerCallback();
    EXPECT_FALSE (screen.noteShown);
    EXPECT_EQ (screen.lastNote, 48);

    noteOn (69);
    playAndTick (3);
    EXPECT_TRUE (screen.noteShown);
    EXPECT_EQ (screen.lastNote, 69);
    EXPECT_EQ (screen.displayCopy.note, 69);
    EXPECT_NEAR (screen.displayCopy.period, 48000.0f / 440.0f, 0.01f);

    // The spectrum's loudest bin is one of the note's harmonics (440 Hz is bin 37.5 of 4096 points at
    // 48 kHz), well above the floor.
    int loudest = 0;
    for (int k = 1; k < LroUi::Screen::spectrumBins; ++k)
        if (screen.spectrumDb[k] > screen.spectrumDb[loudest])
            loudest = k;
    const double harmonic = std::round (loudest / 37.5);
    EXPECT_GE (harmonic, 1.0);
    EXPECT_NEAR (loudest, 37.5 * harmonic, 2.0) << "loudest bin " << loudest;
    EXPECT_GT (screen.spectrumDb[loudest], -60.0f);

    editor->allOffButton.onClick();
    playAndTick (3);
    EXPECT_FALSE (screen.noteShown);
    EXPECT_EQ (screen.lastNote, 69) << "the markers keep showing the last note";
}

TEST_F (EditorTest, LevelRisesFastFallsSlowlyAndThePeakHolds)
{
    auto& e = *editor;
    processor->outputLevel.store (0.5f);
    processor->outputPeak.store (0.6f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.woodLevel, 3.5f * 0.25f);
    EXPECT_FLOAT_EQ (e.peakHold, 0.6f);
    EXPECT_FLOAT_EQ (e.paintedLevel, e.woodLevel) << "a moving level repaints the wood that moved";

    processor->outputLevel.store (0.0f);
    processor->outputPeak.store (0.0f);
    const float before = e.woodLevel;
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.woodLevel, before * 0.94f);
    EXPECT_FLOAT_EQ (e.peakHold, 0.6f * 0.85f);
}

TEST_F (EditorTest, WoodPhaseStaysWithinOnePeriodOfItsRipple)
{
    auto& e = *editor;
    constexpr float period = 20.0f * juce::MathConstants<float>::pi;
    // Days of ticks at the fastest speed the parameters allow.
    e.woodPhase = period - 0.01f;
    processor->parameters.getParameter ("drift")->setValueNotifyingHost (1.0f);
    processor->parameters.getParameter ("spread")->setValueNotifyingHost (1.0f);
    const float step = (1.0f + 0.12f * processor->paramValues[Lro::Row::spread]->load()
                        + 2.5f * processor->paramValues[Lro::Row::drift]->load())
                       / 30.0f;

    e.timerCallback();
    EXPECT_GE (e.woodPhase, 0.0f);
    EXPECT_NEAR (e.woodPhase, step - 0.01f, 1e-4f);

    // Both sine terms of the ripple repeat exactly after that period.
    for (float x : { 0.0f, 500.0f, 1056.0f })
        for (float phase : { 0.3f, 2.0f })
        {
            EXPECT_NEAR (std::sin (0.018f * x + phase), std::sin (0.018f * x + phase + period), 1e-4f);
            EXPECT_NEAR (std::sin (0.0047f * x - 0.7f * phase), std::sin (0.0047f * x - 0.7f * (phase + period)), 1e-4f);
        }
}

// The screen's scope reads the output ring around the write position for notes of any pitch; for the
// lowest notes its window must not reach round onto the newest samples.
class ScopeReads : public EditorTest, public testing::WithParamInterface<int>
{
};

TEST_P (ScopeReads, EveryNoteDrawsItsTracesInsideThePlot)
{
    const int note = GetParam();
    noteOn (note);
    playAndTick (6);
    ASSERT_TRUE (editor->screen.noteShown);
    ASSERT_EQ (editor->screen.lastNote, note);

    const auto image = snapshot();
    int drawn = 0;
    const auto& traces = editor->screen.scopeImage;
    for (int y = 0; y < traces.getHeight(); ++y)
        for (int x = 0; x < traces.getWidth(); ++x)
            if (traces.getPixelAt (x, y).getAlpha() > 0)
            {
                ++drawn;
                EXPECT_TRUE (x >= 10 && x <= 1018) << "trace outside the plot at " << x << ", " << y;
                if (x < 10 || x > 1018)
                    return;
            }
    EXPECT_GT (drawn, 0);
    EXPECT_TRUE (image.isValid());
}

INSTANTIATE_TEST_SUITE_P (Notes, ScopeReads, testing::Values (0, 12, 36, 60, 96, 127));

TEST (Scope, OutputWindowStaysInsideTheRingForEveryNoteAndRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int note = 0; note < 128; ++note)
        {
            const float period = (float) rate / (440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f));
            const int samples = juce::jlimit (256, 4096, (int) std::lround (4.0f * period));
            const int count = juce::jmin ((int) std::lround (3.0f * period), samples - 1);
            const int lookBack = LroUi::outputTraceLookBack (count, period);
            EXPECT_LE (count + lookBack + 2, Lirondo4Processor::scopeSize - 1) << note << " at " << rate;
            if (count + (int) period + 2 < Lirondo4Processor::scopeSize - 1)
            {
                EXPECT_EQ (lookBack, (int) period) << "a whole period for note " << note;
            }
        }
}

// Counts its paints: a row of the body across its width, away from the meter.
struct PaintProbe : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

TEST_F (EditorTest, QuietEditorRepaintsOnlyTheMeterAndAMovingLevelTheWood)
{
    auto& e = *editor;
    PaintProbe probe;
    probe.setBounds (0, 725, 1060, 10);
    e.body.addAndMakeVisible (probe);
    e.screen.setVisible (false); // the screen repaints itself on every tick while shown
    showOnScreen (false);

    for (int i = 0; i < 100; ++i)
        e.timerCallback();
    ASSERT_LT (e.woodLevel, 0.02f);
    LroUiTest::pumpMessages (200);

    probe.paints = 0;
    for (int i = 0; i < 3; ++i)
    {
        e.timerCallback();
        LroUiTest::pumpMessages (60);
    }
    EXPECT_EQ (probe.paints, 0) << "a quiet tick repainted more than the meter";

    processor->outputLevel.store (0.05f);
    e.timerCallback();
    LroUiTest::pumpMessages (100);
    EXPECT_GT (probe.paints, 0) << "a moving level repaints the strips of wood that moved";
    e.body.removeChildComponent (&probe);
}
} // namespace
