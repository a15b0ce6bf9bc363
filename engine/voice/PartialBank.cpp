/*
 * Turns a note and its parameters into the frequencies and levels of a bank of partials. One part
 * blends a curve-shaped pitch with the key's pitch into a fundamental. The other places partials
 * above a fundamental, mixes two sets of bars and scales the result to unit energy. Factors
 * independent of the fundamental stay in a PartialFactors between calls, so changing only pitch or
 * morph skips recomputing them.
 */
#include "engine/voice/PartialBank.h"

#include "engine/text/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Lro
{

float keyToCurveX (int note)
{
    return std::clamp (((float) note - 64.5f) / 8.7f, -5.0f, 5.0f);
}

float curveValue (const float* curve, float x)
{
    if (x <= curve[0])
        return curve[1];

    for (int k = 1; k < curvePoints; ++k)
    {
        const float xk = curve[2 * k];
        if (x <= xk)
        {
            const float xPrev = curve[2 * k - 2];
            const float yPrev = curve[2 * k - 1];
            // Getting here means x lies above each earlier breakpoint, so xk > xPrev even in an
            // unordered curve and the fraction stays within 0..1.
            return yPrev + (x - xPrev) / std::max (1.0e-6f, xk - xPrev) * (curve[2 * k + 1] - yPrev);
        }
    }
    return curve[2 * curvePoints - 1];
}

float overtonePitch (const float* params, const ShapeData& shape, int note, float keyFreq, float velocity,
                     float lock)
{
    const float y = curveValue (shape.curveOT, keyToCurveX (note));
    const float freeHz = 440.0f * std::exp2 (params[Row::otPitch] + params[Row::curveDepth] * y
                                             + params[Row::velPitch] * velocity - 5.0f);
    const float keyedHz = keyFreq * std::exp2 (params[Row::detune] / 1200.0f);
    const float track = params[Row::track];
    // Lock closes the remaining distance to the key: track 0.5 with lock 0.5 gives 0.75.
    const float t = track + (1.0f - track) * std::clamp (lock, 0.0f, 1.0f);
    // Blending logarithms makes equal steps of t equal musical intervals: halfway between 110 and
    // 440 Hz is 220 Hz. Both pitches must be above 0.
    return std::exp2 (t * std::log2 (keyedHz) + (1.0f - t) * std::log2 (freeHz));
}

bool partialInSet (int n, int set, int seed)
{
    switch (set)
    {
        case 1: return (n % 2) == 1;
        case 2: return (n - 1) % 3 == 0;
        case 3: return ((0x808088AFu >> (n - 1)) & 1u) != 0;
        // Bit n - 1 stands for partial n here, but bit n in the next case. n must be 1..32 to keep
        // the shift defined.
        case 4: return n < 32 && ((0xA08A28AEu >> n) & 1u) != 0; // the mask has no bit 32
        case 5:
        {
            // Partial 1 is in for each seed, so the random set is never empty.
            if (n == 1)
                return true;
            const double h = std::sin ((double) n * 12.9898 + (double) seed * 78.233) * 43758.5453;
            return h - std::floor (h) < 0.5;
        }
        default: return true;
    }
}

int buildPartials (const float* params, const ShapeData& shape, float* amps, float* freqs, float f0,
                   float morph, float sampleRate)
{
    PartialFactors factors;
    return buildPartials (params, shape, amps, freqs, f0, morph, sampleRate, factors);
}

namespace
{
uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

void refreshFactors (PartialFactors& factors, float stretch, float tilt, float oddEven, float pluck, int set, int seed)
{
    // Comparing bits lets a NaN setting match itself instead of forcing a refresh on each call.
    const uint32_t key[6] = { bitsOf (stretch), bitsOf (tilt), bitsOf (oddEven), bitsOf (pluck), (uint32_t) set, (uint32_t) seed };
    if (factors.valid && std::equal (std::begin (key), std::end (key), std::begin (factors.key)))
        return;
    std::copy (std::begin (key), std::end (key), std::begin (factors.key));
    factors.valid = true;
    for (int n = 1; n <= numBars; ++n)
    {
        factors.ratio[n - 1] = std::pow ((float) n, 1.0f + stretch);
        // Tilt is in dB per octave: -6 at n = 4 gives -12 dB, a gain of about 0.25.
        float gain = std::pow (10.0f, tilt * std::log2 ((float) n) / 20.0f);
        // The fundamental is exempt: oddEven 1 silences the odd partials above it, -1 the even
        // ones.
        if (n > 1)
        {
            if (n % 2 == 1)
                gain *= 1.0f - std::max (0.0f, oddEven);
            else if (oddEven < 0.0f)
                gain *= 1.0f + oddEven;
        }
        if (pluck > 0.001f)
            gain *= std::abs (std::sin (3.14159265f * (float) n * pluck));
        factors.gain[n - 1] = gain;
        factors.inSet[n - 1] = partialInSet (n, set, seed);
    }
}
} // namespace

int buildPartials (const float* params, const ShapeData& shape, float* amps, float* freqs, float f0,
                   float morph, float sampleRate, PartialFactors& factors)
{
    const int count = std::clamp ((int) std::lround (params[Row::partials]), 1, numBars);
    const int set = (int) std::lround (params[Row::sieve]);
    const int seed = (int) std::lround (params[Row::seed]);
    const float stretch = params[Row::stretch];
    const float tilt = params[Row::tilt];
    const float oddEven = params[Row::oddEven];
    const float pluck = params[Row::pluck];
    const float formantGain = params[Row::fGain];
    // Floors keep the Gaussian finite for a zero width or a non-positive centre.
    const float formantHz = std::max (1.0f, params[Row::fFreq]);
    const float formantWidth = std::max (0.01f, params[Row::fWidth]);
    refreshFactors (factors, stretch, tilt, oddEven, pluck, set, seed);

    // Tilt, odd/even and pluck act only on a positive amplitude (bars drawn below zero pass unchanged).
    for (int n = 0; n < count; ++n)
    {
        const float f = f0 * factors.ratio[n];
        freqs[n] = f;
        // The upper limit stays below Nyquist: 21.6 kHz at 48 kHz.
        const bool sounds = f <= 0.45f * sampleRate && f >= 5.0f && factors.inSet[n];
        const float a = sounds ? (1.0f - morph) * shape.barsA[n] + morph * shape.barsB[n] : 0.0f;
        amps[n] = a > 0.0f ? a * factors.gain[n] : a;
    }
    if (formantGain > 0.01f)
        for (int n = 0; n < count; ++n)
            if (amps[n] > 0.0f)
            {
                // Distance from the centre in widths; one width away, the boost in dB falls to
                // about 61 %.
                const float octaves = std::log2 (freqs[n] / formantHz) / formantWidth;
                amps[n] *= std::pow (10.0f, formantGain * std::exp (-0.5f * octaves * octaves) / 20.0f);
            }
    float energy = 0.0f;
    for (int n = 0; n < count; ++n)
        energy += amps[n] * amps[n];

    for (int n = count; n < numBars; ++n)
        amps[n] = freqs[n] = 0.0f;

    // Amplitudes 3 and 4 have energy 25 and become 0.6 and 0.8. A silent bank stays at zero
    // instead of dividing by zero.
    const float norm = energy > 1.0e-12f ? 1.0f / std::sqrt (energy) : 0.0f;
    for (int n = 0; n < numBars; ++n)
        amps[n] *= norm;

    // The count includes partials silenced by the set or the frequency limits.
    return count;
}

} // namespace Lro
