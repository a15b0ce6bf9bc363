#pragma once

#include "engine/sound/ShapeData.h"

#include <cstdint>

namespace Lro
{

// Curve position of a MIDI note: notes 21..108 span -5..5.
float keyToCurveX (int note);

// Piecewise-linear value of an 11-point curve (x0, y0, ... x10, y10) at x; the first breakpoint at or
// beyond x decides, whatever the order of the breakpoints.
float curveValue (const float* curve, float x);

// Fundamental of the partial bank in Hz: a geometric blend of the free overtone pitch and the key.
float overtonePitch (const float* params, const ShapeData& shape, int note, float keyFreq, float velocity,
                     float lock);

// Fills 32 amplitudes (unit energy, or all zero) and 32 frequencies for fundamental f0 and returns the
// partial count 1..32.
int buildPartials (const float* params, const ShapeData& shape, float* amps, float* freqs, float f0,
                   float morph, float sampleRate);

// The factors of each partial that do not depend on the fundamental, kept with the settings they were
// computed from, so that a voice recomputes them only when those settings change.
struct PartialFactors
{
    bool valid = false;
    uint32_t key[6] {}; // stretch, tilt, odd/even and pluck bits, set, seed
    float ratio[numBars] {}; // n^(1 + stretch)
    // 10^(tilt log2(n) / 20), the odd/even balance and |sin(pi n pluck)| (pluck on), in that order.
    float gain[numBars] {};
    bool inSet[numBars] {};
};

// buildPartials with the voice's factors, refreshed first if the settings they depend on changed.
int buildPartials (const float* params, const ShapeData& shape, float* amps, float* freqs, float f0,
                   float morph, float sampleRate, PartialFactors& factors);

// Whether partial n (1-based) belongs to partial set `set`; `seed` picks the "Random set".
bool partialInSet (int n, int set, int seed);

} // namespace Lro
