/*
 * Times the chorus and the reverb apart and together, outside the plug-in's processor. runEffects
 * prepares both states once, before the timed loop, and keeps them across iterations, so each pass
 * carries on from the last. The four benchmarks differ only in which effects run and in the cents
 * value given to the reverb, 0 or 6.
 */
#include "BenchSupport.h"
#include "engine/effects/Chorus.h"
#include "engine/effects/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr float benchRate = 48000.0f;
constexpr int benchBlock = 256;
// The integer division gives 187 and the extra one makes 188 blocks, 48128 samples, just over a
// second.
constexpr int blocksPerSecond = (int) benchRate / benchBlock + 1;

struct NoiseBlocks
{
    std::vector<float> left, right;

    NoiseBlocks() : left ((size_t) benchBlock), right ((size_t) benchBlock)
    {
        // The seed must not be zero: xorshift would then yield zeros for ever.
        uint32_t seed = 31337;
        for (int i = 0; i < benchBlock; ++i)
        {
            seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
            // The low and high 16 bits feed one channel each, so left and right differ; both lie
            // from -0.25 up to just under 0.25.
            left[(size_t) i] = 0.25f * ((float) (seed & 0xffff) / 32768.0f - 1.0f);
            right[(size_t) i] = 0.25f * ((float) (seed >> 16) / 32768.0f - 1.0f);
        }
    }
};

// A second of 48 kHz stereo noise in 256-sample blocks through the chorus, the reverb or both, with
// the default settings. The target, both together under 0.5 % of one core, is a realtime_x above 200.
void runEffects (benchmark::State& state, bool chorusOn, bool reverbOn, float shiftCents)
{
    const juce::ScopedNoDenormals noDenormals;
    Lro::ChorusState chorus;
    Lro::ReverbState reverb;
    Lro::prepareChorus (chorus, benchRate);
    Lro::prepareReverb (reverb, benchRate);
    const NoiseBlocks noise;
    std::vector<float> left ((size_t) benchBlock), right ((size_t) benchBlock);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            // The effects write over their input, so each block starts from fresh noise; otherwise
            // the output would be processed again and again.
            std::copy (noise.left.begin(), noise.left.end(), left.begin());
            std::copy (noise.right.begin(), noise.right.end(), right.begin());
            if (chorusOn)
                Lro::processChorus (chorus, left.data(), right.data(), benchBlock, 0.45f, 2.5f, 0.33f);
            if (reverbOn)
            {
                // Set for each block, so its cost is part of the reverb's time.
                Lro::configureReverb (reverb, 0.6f, 0.4f, shiftCents, 0.3f);
                Lro::processReverb (reverb, left.data(), right.data(), benchBlock, 0.3f, 0.8f);
            }
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    reportRealTime (state, blocksPerSecond * benchBlock / (double) benchRate);
}

void BM_Chorus (benchmark::State& state) { runEffects (state, true, false, 0.0f); }
void BM_ReverbShiftOff (benchmark::State& state) { runEffects (state, false, true, 0.0f); }
void BM_ReverbShiftOn (benchmark::State& state) { runEffects (state, false, true, 6.0f); }
void BM_ChorusAndReverbShiftOn (benchmark::State& state) { runEffects (state, true, true, 6.0f); }
} // namespace

BENCHMARK (BM_Chorus)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbShiftOff)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbShiftOn)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ChorusAndReverbShiftOn)->Unit (benchmark::kMillisecond);
