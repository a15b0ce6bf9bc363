#pragma once

#include "engine/effects/DelayRing.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Lro
{

// Delay-line pitch shifter: two read heads sweep a window in opposite phase, crossfaded by sin^2 windows.
struct PitchShifter
{
    std::vector<float> buffer;
    uint32_t writePos = 0; // counts up and wraps; masked at every use
    uint32_t mask = 0;
    float sampleRate = 48000.0f;
    // Double precision: the step for a shift of a twentieth of a cent is about 1e-8 per sample, below
    // float resolution near 1.
    double phase = 0.0;
    float window = 0.05f;
    float stepCents = 0.0f; // the shift that phaseStep was derived for
    double phaseStep = 0.0; // (1 - 2^(cents / 1200)) / (window * sampleRate)
};

void preparePitchShifter (PitchShifter& shifter, float sampleRate, float windowSeconds);
float readShiftedTap (PitchShifter& shifter, float input, float cents);

// readShiftedTap in two steps, so that a block's window sines can be taken together: the phase step
// (it depends only on the shift), then the write and the two reads, given sin (shifterAngle (phase)).
// Inline: the reverb calls both for every sample.
inline double stepShifterPhase (PitchShifter& shifter, float cents)
{
    // The shift is the same for a whole block, so its power is taken only when it changes. 1 - 2^x is
    // -expm1 (x ln 2), accurate for a tiny x where 1 - 2^x in single precision is mostly rounding.
    if (cents != shifter.stepCents)
    {
        shifter.stepCents = cents;
        const double windowSamples = (double) (shifter.window * shifter.sampleRate);
        shifter.phaseStep = -std::expm1 ((double) cents / 1200.0 * 0.69314718055994530942) / windowSamples;
    }

    double phase = shifter.phase + shifter.phaseStep;
    // phase - floor(phase); the step is far below one, so the floor is 0, 1 or -1 and needs no call.
    if (phase >= 1.0)
        phase -= 1.0;
    else if (phase < 0.0)
        phase += 1.0;
    if (! (phase >= 0.0 && phase < 1.0)) // a tiny negative phase rounds up to exactly 1; a NaN restarts
        phase = 0.0;
    shifter.phase = phase;
    return phase;
}

inline float shifterAngle (double phase) { return 3.14159265358979323846f * (float) phase; }

inline float readShiftedTapAt (PitchShifter& shifter, float input, double phase, float sine)
{
    const uint32_t writePos = shifter.writePos;
    shifter.buffer[writePos & shifter.mask] = input;
    shifter.writePos = writePos + 1u;

    // Two heads half a window apart: sin^2 (pi (p + 1/2)) = 1 - sin^2 (pi p), so the windows sum to 1
    // exactly and each head jumps only where its own weight is 0.
    const double windowSamples = (double) (shifter.window * shifter.sampleRate);
    const double otherPhase = phase < 0.5 ? phase + 0.5 : phase - 0.5;
    const float weight = sine * sine;
    // Each head reads at most the window + 2 samples back, inside the buffer, which holds the window + 10 ms.
    const float* const buffer = shifter.buffer.data();
    return weight * readRingLinear (buffer, shifter.mask, writePos, windowSamples * phase + 2.0)
           + (1.0f - weight) * readRingLinear (buffer, shifter.mask, writePos, windowSamples * otherPhase + 2.0);
}

} // namespace Lro
