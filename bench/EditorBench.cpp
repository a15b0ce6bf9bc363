// The editor's cost per timer tick, off screen: the tick itself plus a paint of what it asked to repaint
// (the whole body at scale 1 when the level moves, else the meter and, when its picture changes, the
// screen), idle and with eight
// sounding voices. The audio between two ticks (33 ms) is rendered outside the timed part. Reported as
// milliseconds per tick and as the share of one core that a 33 ms tick rate takes.

#include "BenchSupport.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Lirondo4Editor.h"

#include <juce_events/juce_events.h>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 528; // three blocks are 33 ms at 48 kHz

struct EditorRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    Lirondo4Processor processor;
    std::unique_ptr<Lirondo4Editor> editor;
    juce::AudioBuffer<float> buffer { 2, benchBlock };
    // An opaque window paints into an RGB picture.
    juce::Image canvas { juce::Image::RGB, Lirondo4Editor::logicalWidth, Lirondo4Editor::logicalHeight, true };

    explicit EditorRig (int voices)
    {
        processor.prepareToPlay (benchRate, benchBlock);
        editor.reset (dynamic_cast<Lirondo4Editor*> (processor.createEditor()));

        juce::MidiBuffer midi;
        for (int v = 0; v < voices; ++v)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < 30; ++i)
            tick();
    }

    void renderAudio()
    {
        for (int i = 0; i < 3; ++i)
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }
    }

    // A tick and the paint that it asks for, as a window would paint at scale 1.
    void tick()
    {
        const float before = editor->paintedLevel;
        editor->timerCallback();
        const bool wholeBody = editor->paintedLevel != before;

        juce::Graphics g (canvas);
        if (wholeBody)
        {
            editor->body.paintEntireComponent (g, false);
            return;
        }

        {
            const juce::Graphics::ScopedSaveState meter (g);
            g.reduceClipRegion (874, 22, 172, 16);
            editor->body.paintEntireComponent (g, false);
        }
        // The timer repaints the screen only when its picture would change.
        if (editor->screen.isVisible() && editor->screen.pictureChanged())
        {
            const juce::Graphics::ScopedSaveState screen (g);
            g.setOrigin (editor->screen.getPosition());
            editor->screen.paintEntireComponent (g, false);
        }
    }
};

void runTicks (benchmark::State& state, int voices)
{
    EditorRig rig (voices);
    int wholeBodyTicks = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.renderAudio();
        const float before = rig.editor->paintedLevel;
        state.ResumeTiming();

        rig.tick();
        wholeBodyTicks += rig.editor->paintedLevel != before ? 1 : 0;
    }

    state.counters["ms_per_tick"] = benchmark::Counter ((double) state.iterations() * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct_at_30Hz"] = benchmark::Counter ((double) state.iterations() / 3030.3,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["whole_body_share"] = (double) wholeBodyTicks / (double) state.iterations();
}

void BM_EditorTickIdle (benchmark::State& state) { runTicks (state, 0); }
void BM_EditorTickEightVoices (benchmark::State& state) { runTicks (state, 8); }
} // namespace

BENCHMARK (BM_EditorTickIdle)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_EditorTickEightVoices)->Unit (benchmark::kMillisecond)->MinTime (2.0);
