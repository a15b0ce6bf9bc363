#pragma once

#include "engine/simd/SimdLevel.h"

#include <cstdint>

namespace Lro
{

// Constants of the voices' antiderivative saturator for one sub-block.
struct SaturatorShape
{
    double drive, bite, tb, satNorm;
};

// The inner loops of the voices and effects, one table per instruction set. Every entry works on
// plain arrays, allocates nothing and keeps no state, so any thread may call it.
struct Kernels
{
    // out[i] = log1p(exp(-2 u[i])) for u[i] >= 0, within 2 ulp of the exact value.
    void (*softplusTail) (const double* u, double* out, int n);

    // integral[i] = antiderivative of the saturator at v[i] (see VoiceRender.cpp).
    void (*saturatorIntegrals) (const double* v, double* integral, int n, const SaturatorShape& shape);

    // c[i] = cos(hz[i] * scale), s[i] = sin(hz[i] * scale), within 1 ulp for angles up to a few pi; angles
    // beyond 2^30 (silent partials only) give 1 and 0.
    void (*phasorSteps) (const float* hz, double scale, double* c, double* s, int n);

    // Turns `count` phasors by one sample `len` times; sums[i] += the amplitude-weighted imaginary parts
    // after turn i.
    void (*sumPartials) (double* re, double* im, const double* c, const double* s, const float* amp, int count,
                         int len, double* sums);

    // One Catmull-Rom tap over a run: out[i] reads start + i * increment samples behind writePos + i in
    // a 32768-sample ring. Fills len values.
    void (*catmullRomRun) (const float* ring, int32_t writePos, float start, float increment, int len, float* out);

    // out[i] = sin(x[i]) for |x| up to about 100, within 3 ulp of the single-precision result.
    void (*sines) (const float* x, float* out, int n);
};

const Kernels& kernels();
const Kernels& kernelsFor (SimdLevel level);

extern const Kernels sse2Kernels;
extern const Kernels avx2Kernels;
extern const Kernels avx512Kernels;

} // namespace Lro
