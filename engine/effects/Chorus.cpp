/*
 * Adds a stereo chorus to left and right in place, by reading a mono ring of past input at three
 * swept delays per side. prepareChorus sizes and clears the ring and must run first; with an empty
 * ring processChorus leaves the audio untouched. Processing goes in stretches of up to 64 samples:
 * LFO angles are laid out, turned into sines in one kernel call, then used to place the reads.
 * Ring, LFO phases and low-pass states carry over between calls.
 */
#include "engine/effects/Chorus.h"

#include "engine/effects/DelayRing.h"
#include "engine/simd/Kernels.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// Out-of-range settings must not read past the ring (or convert a NaN to an index); inside the parameter
// ranges this never binds.
inline float limitDelay (float delay, float maxDelay) { return std::min (std::max (0.0f, delay), maxDelay); }
} // namespace

void prepareChorus (ChorusState& chorus, float sampleRate)
{
    chorus.sampleRate = sampleRate;

    // At 48 kHz 60 ms is about 2880 samples, which rounds up to a ring of 4096.
    const uint32_t size = ringSizeFor ((int) (0.06f * sampleRate));

    chorus.ring.assign (size, 0.0f);
    chorus.mask = size - 1u;
    chorus.lowpassCoef = 1.0f - std::exp (-twoPi * 3000.0f / sampleRate); // 3 kHz one-pole
    chorus.writePos = 0;
    chorus.phase1 = 0.0f;
    chorus.phase2 = 0.0f;
    std::fill (std::begin (chorus.lowpass), std::end (chorus.lowpass), 0.0f);
}

void processChorus (ChorusState& chorus, float* left, float* right, int n, float mix, float depthMs, float rateHz)
{
    if (chorus.ring.empty())
        return;

    const float sampleRate = chorus.sampleRate;
    const float inc1 = twoPi * rateHz / sampleRate;
    const float inc2 = twoPi * rateHz * 0.37f / sampleRate;
    const float depthSamples = depthMs / 1000.0f * sampleRate;
    const float wet = mix / 3.0f * 1.4f;
    // Lowers the sum as the wet part grows: a mix of 1 scales it by 0.625.
    const float norm = 1.0f / (1.0f + 0.6f * mix);
    const float c = chorus.lowpassCoef;

    // The interpolated read also needs the sample one further back, so a ring of 4096 allows a
    // delay of 4094.
    const auto maxDelay = (float) (chorus.ring.size() - 2u);

    float baseA[3], baseB[3], offset1[3], offset2[3];
    for (int j = 0; j < 3; ++j)
    {
        baseA[j] = (0.011f + 0.0023f * (float) j) * sampleRate;
        baseB[j] = (0.011f + 0.0029f * (float) j) * sampleRate;
        offset1[j] = twoPi * (float) j / 3.0f;
        offset2[j] = 1.7f * (float) j;
    }

    float* const ring = chorus.ring.data();
    const uint32_t mask = chorus.mask;
    uint32_t writePos = chorus.writePos;
    float phase1 = chorus.phase1;
    float phase2 = chorus.phase2;
    float lowA1 = chorus.lowpass[0], lowA2 = chorus.lowpass[1];
    float lowB1 = chorus.lowpass[2], lowB2 = chorus.lowpass[3];

    // The LFO sines of a stretch of samples at once: per sample, for each chorus voice j, the main and
    // second LFO at the voice's offsets, left and right.
    constexpr int stretch = 64;
    constexpr int sinesPerSample = 12;
    float angles[stretch * sinesPerSample], sines[stretch * sinesPerSample];
    const Kernels& k = kernels();

    for (int begin = 0; begin < n; begin += stretch)
    {
        const int count = std::min (stretch, n - begin);
        for (int i = 0; i < count; ++i)
        {
            phase1 += inc1;
            // One subtraction is enough while the LFO step stays below a full turn.
            if (phase1 > twoPi)
                phase1 -= twoPi;
            phase2 += inc2;
            if (phase2 > twoPi)
                phase2 -= twoPi;
            float* a = angles + i * sinesPerSample;
            for (int j = 0; j < 3; ++j)
            {
                const float a1 = phase1 + offset1[j];
                const float a2 = phase2 + offset2[j];
                // Four slots per voice: both LFOs for the left, then both shifted for the right.
                // Angles can reach about 11.8, so the sine kernel must take inputs beyond two pi.
                a[4 * j] = a1;
                a[4 * j + 1] = a2;
                a[4 * j + 2] = a1 + 1.05f;
                a[4 * j + 3] = a2 + 2.1f;
            }
        }
        k.sines (angles, sines, count * sinesPerSample);

        for (int i = 0; i < count; ++i)
        {
            float* const l = left + begin + i;
            float* const r = right + begin + i;
            const float inL = *l;
            const float inR = *r;
            // Written before the reads, so a delay of 0 would be the current sample.
            ring[writePos & mask] = (inL + inR) * 0.5f;

            const float* sn = sines + i * sinesPerSample;
            float sumA = 0.0f;
            float sumB = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                // The LFO weights sum to 1, so the bracket spans 0 to 2: with a depthMs of 5 the
                // first tap sweeps 11 to 21 ms. The right side subtracts its sines instead.
                const float dA = (0.75f * sn[4 * j] + 0.25f * sn[4 * j + 1] + 1.0f) * depthSamples + baseA[j];
                const float dB = (1.0f - 0.75f * sn[4 * j + 2] - 0.25f * sn[4 * j + 3]) * depthSamples + baseB[j];
                sumA += readRingLinear (ring, mask, writePos, limitDelay (dA, maxDelay));
                sumB += readRingLinear (ring, mask, writePos, limitDelay (dB, maxDelay));
            }
            ++writePos;

            // Two one-pole steps in series per side give a steeper slope than one.
            lowA1 += (sumA - lowA1) * c;
            lowA2 += (lowA1 - lowA2) * c;
            lowB1 += (sumB - lowB1) * c;
            lowB2 += (lowB1 - lowB2) * c;

            *l = (inL + lowA2 * wet) * norm;
            *r = (inR + lowB2 * wet) * norm;
        }
    }

    chorus.writePos = writePos;
    chorus.phase1 = phase1;
    chorus.phase2 = phase2;
    chorus.lowpass[0] = lowA1;
    chorus.lowpass[1] = lowA2;
    chorus.lowpass[2] = lowB1;
    chorus.lowpass[3] = lowB2;
}

} // namespace Lro
