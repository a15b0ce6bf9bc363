#include "engine/effects/Reverb.h"

#include "engine/simd/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lro
{

namespace
{
constexpr int linePrimes[reverbLines] = { 1031, 1327, 1523, 1871, 2053, 2311, 2539, 2803 };
constexpr float shiftThresholdCents = 0.05f;

// Four of the eight lines, in the baseline's vector registers (every x86-64 processor has them).
typedef float Lanes __attribute__ ((vector_size (16)));
static_assert (reverbLines == 8);

inline Lanes lanesAt (const float* values, int half)
{
    Lanes v;
    std::memcpy (&v, values + 4 * half, sizeof v);
    return v;
}

inline void storeLanes (float* values, int half, Lanes v) { std::memcpy (values + 4 * half, &v, sizeof v); }
} // namespace

void prepareReverb (ReverbState& reverb, float sampleRate)
{
    reverb.sampleRate = sampleRate;
    for (int i = 0; i < reverbLines; ++i)
    {
        reverb.delayLines[i].assign ((size_t) reverbLineSize, 0.0f);
        reverb.writePos[i] = 0;
        reverb.dampState[i] = 0.0f;
    }

    preparePitchShifter (reverb.shifters[0], sampleRate, 0.05f);
    preparePitchShifter (reverb.shifters[1], sampleRate, 0.043f);

    configureReverb (reverb, 0.6f, 0.4f, 6.0f, 0.0f);
}

void configureReverb (ReverbState& reverb, float size, float damping, float tailShiftCents, float space)
{
    const float sampleRate = reverb.sampleRate;
    const float scale = (1.3f * size + 0.35f) * sampleRate / 44100.0f;
    const float t60 = (7.0f * size * size + 0.6f) * (1.6f * space * space + 1.0f);

    for (int i = 0; i < reverbLines; ++i)
    {
        // Written so that a NaN or negative size still gives a line of at least one sample.
        const float raw = (float) linePrimes[i] * scale;
        const float limited = raw >= 1.0f ? std::min (raw, (float) reverbMaxLength) : 1.0f;
        reverb.length[i] = (int32_t) limited;

        // Gain per trip that decays 60 dB in t60.
        reverb.gain[i] = std::pow (10.0f, -3.0f * (float) reverb.length[i] / (sampleRate * t60));
    }

    reverb.dampCoef = 0.8f * damping + 0.05f;
    reverb.shiftCents = tailShiftCents;
}

void processReverb (ReverbState& reverb, float* left, float* right, int n, float space, float width)
{
    if (reverb.delayLines[0].empty())
        return;

    // Equal-power crossfade: the dry share is cos, the wet share sin, of space * 90 degrees.
    const float angle = space * 3.14159265358979323846f / 2.0f;
    const float dryGain = std::cos (angle);
    const float wetGain = std::sin (angle);
    const float near = 0.5f + width / 2.0f;
    const float far = 0.5f - width / 2.0f;
    const float h = reverb.dampCoef;
    const float cents = reverb.shiftCents;
    const bool shifting = cents > shiftThresholdCents;

    // Local copies of the loop states: the writes into the lines could alias them for all the compiler
    // knows, which kept every one of them in memory.
    float* lines[reverbLines];
    uint32_t readOffset[reverbLines];
    uint32_t writePos[reverbLines];
    for (int k = 0; k < reverbLines; ++k)
    {
        lines[k] = reverb.delayLines[k].data();
        readOffset[k] = (uint32_t) reverb.length[k];
        writePos[k] = reverb.writePos[k];
    }
    Lanes damp[2], lineGain[2];
    for (int half = 0; half < 2; ++half)
    {
        damp[half] = lanesAt (reverb.dampState, half);
        lineGain[half] = lanesAt (reverb.gain, half);
    }

    // The shifters' phases move on by the shift alone, so the window sines of a stretch of samples are
    // taken together.
    constexpr int stretch = 64;
    double phases[2][stretch];
    float angles[2][stretch], sines[2][stretch];
    const float shifts[2] = { cents, -cents };

    for (int begin = 0; begin < n; begin += stretch)
    {
        const int count = std::min (stretch, n - begin);
        if (shifting)
        {
            for (int s = 0; s < 2; ++s)
            {
                for (int i = 0; i < count; ++i)
                {
                    phases[s][i] = stepShifterPhase (reverb.shifters[s], shifts[s]);
                    angles[s][i] = shifterAngle (phases[s][i]);
                }
                kernels().sines (angles[s], sines[s], count);
            }
        }

        for (int i = 0; i < count; ++i)
        {
            const float inL = left[begin + i];
            const float inR = right[begin + i];

            // The eight lines' damping, gains and writes run in two vectors of four; the reads, the sum
            // and the writes into the lines stay scalar, in the order they always had.
            float delayed[reverbLines];
            for (int k = 0; k < reverbLines; ++k)
                delayed[k] = lines[k][(writePos[k] - readOffset[k]) & reverbLineMask];
            float out[reverbLines];
            for (int half = 0; half < 2; ++half)
            {
                const Lanes damped = (1.0f - h) * lanesAt (delayed, half) + h * damp[half];
                damp[half] = damped;
                storeLanes (out, half, damped * lineGain[half]);
            }

            if (shifting)
            {
                out[2] = readShiftedTapAt (reverb.shifters[0], out[2], phases[0][i], sines[0][i]);
                out[5] = readShiftedTapAt (reverb.shifters[1], out[5], phases[1][i], sines[1][i]);
            }

            float sum = 0.0f;
            for (float value : out)
                sum += value;
            const float m = 0.25f * sum; // (I - 2/8 ones) x = x - sum / 4

            const Lanes input = { inL, inR, inL, inR }; // even lines take the left input, odd the right
            float writes[reverbLines];
            for (int half = 0; half < 2; ++half)
                storeLanes (writes, half, lanesAt (out, half) - m + 0.35f * input);
            for (int k = 0; k < reverbLines; ++k)
            {
                lines[k][writePos[k] & reverbLineMask] = writes[k];
                ++writePos[k];
            }

            const float even = 0.5f * (out[0] + out[2] + out[4] + out[6]);
            const float odd = 0.5f * (out[1] + out[3] + out[5] + out[7]);
            left[begin + i] = (near * even + far * odd) * wetGain + inL * dryGain;
            right[begin + i] = (near * odd + far * even) * wetGain + inR * dryGain;
        }
    }

    for (int k = 0; k < reverbLines; ++k)
        reverb.writePos[k] = writePos[k] & reverbLineMask;
    for (int half = 0; half < 2; ++half)
        storeLanes (reverb.dampState, half, damp[half]);
}

} // namespace Lro
