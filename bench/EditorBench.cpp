// The editor's cost per timer tick, off screen: the tick itself plus a paint of the areas it asked to
// repaint (as a window at scale 1 would paint them over what it showed), idle and with eight sounding
// voices (a chord struck once a second). The audio between two ticks (33 ms) is rendered outside the
// timed part. Reported as milliseconds per tick, as the share of one core that a 33 ms tick rate takes,
// and as the share of the window that an average tick repaints.

#include "BenchSupport.h"
#include "processor/Lirondo4Processor.h"
#include "tests/ui/RepaintRecorder.h"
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
    LroUiTest::RepaintRecorder* recorder = nullptr;
    const int voices;
    int audioTicks = 0;
    juce::AudioBuffer<float> buffer { 2, benchBlock };
    // An opaque window paints into an RGB picture.
    juce::Image window { juce::Image::RGB, Lirondo4Editor::logicalWidth, Lirondo4Editor::logicalHeight, true };

    explicit EditorRig (int voicesToPlay) : voices (voicesToPlay)
    {
        processor.prepareToPlay (benchRate, benchBlock);
        editor.reset (dynamic_cast<Lirondo4Editor*> (processor.createEditor()));
        recorder = new LroUiTest::RepaintRecorder (*editor);
        editor->setVisible (true); // repaint requests are dropped on the way up from a hidden editor
        editor->setCachedComponentImage (recorder);
        editor->repaint(); // a window shows the whole editor first

        for (int i = 0; i < 30; ++i)
        {
            renderAudio();
            tick();
        }
    }

    ~EditorRig() { editor->setCachedComponentImage (nullptr); }

    // 33 ms of audio. The chord is struck again every second, as a player would, so that the voices
    // keep sounding and the level keeps moving the wood (a plucked chord left alone fades to silence).
    void renderAudio()
    {
        for (int i = 0; i < 3; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 0 && audioTicks++ % 30 == 0)
                for (int v = 0; v < voices; ++v)
                {
                    midi.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * v), 0);
                    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * v, (juce::uint8) 100), 1);
                }
            processor.processBlock (buffer, midi);
        }
    }

    // A tick and the paint of what it asked for; returns the share of the window asked for.
    double tick()
    {
        editor->timerCallback();
        const double share = recorder->requestedShare();
        recorder->paintRequested (window);
        return share;
    }
};

void runTicks (benchmark::State& state, int voices)
{
    EditorRig rig (voices);
    double repainted = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.renderAudio();
        state.ResumeTiming();

        repainted += rig.tick();
    }

    state.counters["ms_per_tick"] = benchmark::Counter ((double) state.iterations() * 1e-3,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_pct_at_30Hz"] = benchmark::Counter ((double) state.iterations() / 3030.3,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["repainted_share"] = repainted / (double) state.iterations();
}

void BM_EditorTickIdle (benchmark::State& state) { runTicks (state, 0); }
void BM_EditorTickEightVoices (benchmark::State& state) { runTicks (state, 8); }
} // namespace

BENCHMARK (BM_EditorTickIdle)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_EditorTickEightVoices)->Unit (benchmark::kMillisecond)->MinTime (2.0);
