#include "BenchSupport.h"
#include "engine/sound/CandidateGenerators.h"
#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/Tones.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Lirondo4Editor.h"
#include "ui/RandomJob.h"
#include "ui/RandomSearch.h"

#include <atomic>
#include <chrono>
#include <cstdlib>

namespace
{
Lro::PatchSnapshot startingSound()
{
    const auto& program = Lro::factoryPrograms()[0];
    Lro::PatchSnapshot sound;
    std::copy (std::begin (program.values), std::end (program.values), std::begin (sound.values));
    sound.shape = program.shape;
    sound.tone = program.tone;
    sound.name = program.name;
    sound.character = "Any";
    return sound;
}

void reportJob (benchmark::State& state, int64_t candidates, int64_t accepted)
{
    const auto jobs = (double) state.iterations();
    state.counters["candidates"] = benchmark::Counter ((double) candidates / jobs);
    state.counters["accepted"] = benchmark::Counter ((double) accepted / jobs);
    state.counters["candidates_per_s"] = benchmark::Counter ((double) candidates, benchmark::Counter::kIsRate);
    state.SetLabel (Lro::characterNames()[(int) state.range (0)].toStdString());
}

// A whole Randomise job of one character with every group lit, as the randomiser thread runs it: it
// stops at the first candidate that passes, so the count of candidates varies from job to job.
void BM_RandomiseJob (benchmark::State& state)
{
    const auto start = startingSound();
    juce::Random random (0x5eed0000 + state.range (0));
    const std::atomic<bool> stop { false };
    int64_t candidates = 0, accepted = 0;

    for (auto _ : state)
    {
        // A job's audition, as the randomiser thread makes one per job.
        const auto audition = LroUi::offlineAudition (stop);
        const auto found = LroUi::searchForSound (start, (int) state.range (0), 0, false, random, stop, audition);
        candidates += found.candidates;
        accepted += found.outcome == LroUi::SearchResult::Outcome::accepted ? 1 : 0;
        benchmark::DoNotOptimize (found);
    }

    reportJob (state, candidates, accepted);
}

// The longest job: ten candidates of one character, each auditioned in full and then turned down.
// The goal is under one second on one core.
void BM_TenCandidateJob (benchmark::State& state)
{
    const auto start = startingSound();
    juce::Random random (0x7e40000 + state.range (0));
    const std::atomic<bool> stop { false };
    int64_t candidates = 0;

    for (auto _ : state)
    {
        const auto offline = LroUi::offlineAudition (stop);
        const LroUi::Audition turnDown = [&offline] (const Lro::PatchSnapshot& candidate, bool bass)
        {
            auto measures = offline (candidate, bass);
            measures.loudnessDb = -120.0f;
            return measures;
        };
        const auto found = LroUi::searchForSound (start, (int) state.range (0), 0, false, random, stop, turnDown);
        candidates += found.candidates;
        benchmark::DoNotOptimize (found);
    }

    reportJob (state, candidates, 0);
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// What a randomiser round asks of the message thread with the editor open: starting a job (the
// previous one deleted), applying a result and undoing it. The thread must never be held up longer
// than a frame (16 ms); the counters give the longest of each step. Needs a screen: run it under
// tests/support/with-xvfb.sh.
void BM_RandomiserOnTheMessageThread (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("needs a screen: run under tests/support/with-xvfb.sh");
        return;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Lirondo4Processor processor;
    processor.prepareToPlay (48000.0, 512);
    std::unique_ptr<Lirondo4Editor> editor (dynamic_cast<Lirondo4Editor*> (processor.createEditor()));

    auto result = processor.captureSnapshot();
    juce::Random random (42);
    for (const auto draw : { Lro::drawStrike, Lro::drawString, Lro::drawMotion, Lro::drawShape, Lro::drawEffects })
        draw (result, Lro::Character::pad, random);
    Lro::applyPostRules (result, Lro::Character::pad, random);
    result.name = "Amber Haze";

    double longestStart = 0.0, longestApply = 0.0, longestUndo = 0.0;
    for (auto _ : state)
    {
        auto started = std::chrono::steady_clock::now();
        editor->startRandomJob (false);
        longestStart = std::max (longestStart, millisecondsSince (started));

        state.PauseTiming();
        editor->randomJob->stopThread (4000);
        state.ResumeTiming();

        started = std::chrono::steady_clock::now();
        editor->applyRandomResult (result);
        longestApply = std::max (longestApply, millisecondsSince (started));

        started = std::chrono::steady_clock::now();
        editor->undoLast();
        longestUndo = std::max (longestUndo, millisecondsSince (started));
    }

    state.counters["longest_start_ms"] = longestStart;
    state.counters["longest_apply_ms"] = longestApply;
    state.counters["longest_undo_ms"] = longestUndo;
}
} // namespace

BENCHMARK (BM_RandomiserOnTheMessageThread)->Unit (benchmark::kMillisecond)->Iterations (200);
// A fixed count of jobs from a fixed seed, so that every run times the same candidates.
BENCHMARK (BM_RandomiseJob)->DenseRange (1, 7)->Unit (benchmark::kMillisecond)->Iterations (24);
BENCHMARK (BM_TenCandidateJob)->DenseRange (1, 7)->Unit (benchmark::kMillisecond)->Iterations (4);
