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

// One delay line's sub-block, handed to the line kernel: its ring and loop state (read and written),
// the sub-block's working values and the arrays it reads and fills.
struct LineBlock
{
    float* ring;      // the line's 32768-sample ring
    int32_t writePos; // advanced by len
    float lossState, dcPrevIn, dcOut;
    double satPrevIn, satPrevF;

    int len; // 1..32
    float tapStart[4], tapIncrement[4];
    float damp, dcPole, loopGain;
    SaturatorShape saturator;
    // The other lines as they stood at the start of the sub-block, read at this line's tap-1 delay; their
    // mean times coupleGain enters the loop. None when coupling is off.
    int coupledCount;
    const float* coupledRings[2];
    int32_t coupledWritePos[2];
    float coupleGain;
    bool swirlOn;
    float swirlGain;
    const float* excitation; // len values, added to every write
    float* mix;              // len values out: the mean of the four taps
};

// The squared small-signal magnitude |loss filter x DC blocker|^2 of a loop on the circle of radius
// 2^radiusLog2, as a function of S = sin^2 (w / 2): k (e0 + e1 S) / ((n0 + n1 S) (m0 + m1 S)). Its
// largest value, `peak`, lies at S = peakS (at Nyquist, S = 1, where the curve only rises); `nyquist` is
// its value there.
struct LoopCircleCurve
{
    float k, e0, e1, n0, n1, m0, m1;
    float peakS, peak, nyquist;
    float radiusLog2;
};

// What tuning the lines of a sub-block needs besides their pitch; every voice shares it, since the voices
// share the parameters and the sample rate.
struct LineTuningShared
{
    float sampleRate, damp, dcPole, edgeShape;
    float heldDecayLog2;     // log2 of the per-sample factor that decays 60 dB in the sustain time
    float releasedDecayLog2; // the same for 0.6 s
    // Held: every mode of the loop must decay within twice the sustain time, on this circle.
    LoopCircleCurve heldCircle;
    // Released: the gain limit radius^delay / peak (LoopResponse.h), the radius as its log2.
    float releasedRadiusLog2, releasedPeak;
};

// The lines of a sub-block side by side: in, each line's pitch and whether its key is up; out, its
// tap-1 delay, base gain and loop gain.
struct LineTunings
{
    static constexpr int most = 32;
    int count;
    float cents[most];      // above A4
    int32_t released[most]; // -1 where the key is up, else 0
    float loopLen[most], baseGain[most], loopGain[most];
};

// The output stage of the voices of a sub-block, side by side: lane 2 v + side holds voice v's left (0) or
// right (1) side. In, per sample and lane, the lines' mix with the direct out and the volume times the
// output gain; the output DC blockers' and low-pass filters' states (read and written) and coefficients.
struct VoiceOutputs
{
    static constexpr int lanes = 16;
    int len;   // 1..32
    int count; // voices; lanes from 2 count on are spare
    float in[32][lanes];
    float gain[32][lanes];
    float dcIn[lanes], dcOut[lanes], ic1[lanes], ic2[lanes];
    float a1[lanes], a2[lanes], a3[lanes];
};

// The envelopes of the voices of a sub-block side by side, three lanes per voice (Voice.h's Envelope
// fields; spare lanes idle at 0). Out, per sample and lane, the level after that sample's step.
struct EnvelopeLanes
{
    static constexpr int lanes = 24;
    int len; // 1..32
    float amp[lanes];
    int32_t stage[lanes];
    int32_t attackStep[lanes];
    float attackInc[lanes], decayCoef[lanes], releaseCoef[lanes], sustain[lanes];
    float out[32][lanes];
};

// The exciters of the voices of a sub-block that excite their lines, side by side, a lane each: the
// partials' sum and the breath noise, gated by the strike and the bow, through the two de-thump
// high-passes. In, per lane, the levels, the breath filter's and high-passes' states (read and
// written); per sample and lane, the strike level, the partials' sum and the white noise. Out, per
// sample and lane, the excitation.
struct ExciterLanes
{
    static constexpr int lanes = 16;
    int len;  // 1..32
    int used; // lanes from `used` on are spare
    float bowLevel[lanes], partialLevel[lanes], noise[lanes], dethumpCoef[lanes];
    float pink[3][lanes];
    float dethump[4][lanes];
    float strike[32][lanes], partials[32][lanes], whiteNoise[32][lanes];
    float out[32][lanes];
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

    // The tuning of `lines.count` lines: pitch, loop length, base gain and loop gain (see VoiceRender.cpp),
    // in single-precision lanes.
    void (*tuneLines) (const LineTuningShared& shared, LineTunings& lines);

    // Runs the output stage of every voice and adds the voices, in order, into outL and outR.
    void (*voiceOutputs) (VoiceOutputs& voices, float* outL, float* outR);

    // Renders one line over a sub-block whose taps all lie behind the samples it writes (see VoiceRender.cpp).
    void (*lineBlock) (LineBlock& line);

    // Steps every lane's envelope len times, as stepEnvelope (Envelope.h) does.
    void (*envelopes) (EnvelopeLanes& envelopes);

    // Runs the exciters of the used lanes.
    void (*exciters) (ExciterLanes& exciters);
};

const Kernels& kernels();
const Kernels& kernelsFor (SimdLevel level);

extern const Kernels sse2Kernels;
extern const Kernels avx2Kernels;
extern const Kernels avx512Kernels;

} // namespace Lro
