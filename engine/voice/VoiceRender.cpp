#include "engine/voice/Envelope.h"
#include "engine/voice/LoopResponse.h"
#include "engine/text/ParamTable.h"
#include "engine/voice/PartialBank.h"
#include "engine/voice/Random.h"
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Lro
{

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 2.0f * pi;
constexpr double ln2 = 0.69314718055994530942;

// Working values of one used line for one sub-block.
struct LineSetup
{
    float loopGain;
    float baseGain;
    float tapStart[4];
    float tapIncrement[4];
    float panL;
    float panR;
    float coupleGain; // coupling amount, less for lines that ring long
    float swirlGain;
    float loopLen;    // tap-1 delay at the end of the sub-block
    float longestTap; // longest of taps 2..4 across the sub-block
};

// Coupling and swirl feed a loop around its loss filter and DC blocker. Once released, the line's own
// gain already uses the whole decay allowance on the loudest mode; both side paths are scaled down so
// that their gains, added to it, stay within the allowance on the decay circle too.
void limitSideFeedback (LineSetup& setup, const LoopLimit& limit)
{
    const float mainGain = setup.loopGain * limit.peak / std::pow (limit.radius, setup.loopLen);
    const float sideGain = setup.loopGain * setup.coupleGain / std::pow (limit.radius, setup.loopLen)
                           + setup.swirlGain / std::pow (limit.radius, setup.longestTap);
    if (mainGain + sideGain > 1.0f)
    {
        const float scale = std::max (0.0f, 1.0f - mainGain) / sideGain;
        setup.coupleGain *= scale;
        setup.swirlGain *= scale;
    }
}

constexpr float spreadFactors[3][3] = { { 0.0f, 0.0f, 0.0f }, { -0.5f, 0.5f, 0.0f }, { 0.0f, 1.0f, -0.93f } };
constexpr float panPositions[3][3] = { { 0.0f, 0.0f, 0.0f }, { -1.0f, 1.0f, 0.0f }, { 0.0f, -1.0f, 1.0f } };

// 4-point Catmull-Rom weights applied to the samples one before, at, one after and two after the read.
inline float catmullRom (float x0, float x1, float x2, float x3, float t)
{
    return ((x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3 + (1.5f * (x1 - x2) + 0.5f * (x3 - x0)) * t) * t
            + 0.5f * (x2 - x0)) * t
           + x1;
}

// Integer position and fraction of a read `delay` samples (at least 3) behind writePos. The integer and
// fractional parts are kept apart, so the position never loses its fraction however long the note.
inline void splitDelay (int32_t writePos, float delay, int32_t& q, float& t)
{
    const int32_t whole = (int32_t) delay; // delays are positive: truncation is the floor
    const float frac = delay - (float) whole;
    q = writePos - whole;
    t = 0.0f;
    if (frac > 0.0f)
    {
        q -= 1;
        t = 1.0f - frac;
    }
}

inline float readTap (const float* buffer, int32_t writePos, float delay)
{
    int32_t q;
    float t;
    splitDelay (writePos, delay, q, t);
    return catmullRom (buffer[(q - 1) & lineMask], buffer[q & lineMask], buffer[(q + 1) & lineMask],
                       buffer[(q + 2) & lineMask], t);
}

// The four taps of a line at once: the split and the interpolation in four lanes, the gathers between.
// The lanes do exactly the scalar operations, so the result is the same to the bit.
#if defined(__SSE2__) || defined(_M_X64)

// Catmull-Rom reads in four lanes, lane j `delay[j]` samples behind write index base[j].
inline __m128 readLanes (const float* buffer, __m128i base, __m128 delay)
{
    const __m128i whole = _mm_cvttps_epi32 (delay); // delays are positive: truncation is the floor
    const __m128 frac = _mm_sub_ps (delay, _mm_cvtepi32_ps (whole));
    const __m128 hasFrac = _mm_cmpgt_ps (frac, _mm_setzero_ps());
    // q = base - whole, one less where the delay has a fraction (the mask is -1 there).
    const __m128i q = _mm_add_epi32 (_mm_sub_epi32 (base, whole), _mm_castps_si128 (hasFrac));
    const __m128 t = _mm_and_ps (hasFrac, _mm_sub_ps (_mm_set1_ps (1.0f), frac));

    alignas (16) int32_t at[4];
    _mm_store_si128 ((__m128i*) at, q);
    alignas (16) float s0[4], s1[4], s2[4], s3[4];
    for (int j = 0; j < 4; ++j)
    {
        s0[j] = buffer[(at[j] - 1) & lineMask];
        s1[j] = buffer[at[j] & lineMask];
        s2[j] = buffer[(at[j] + 1) & lineMask];
        s3[j] = buffer[(at[j] + 2) & lineMask];
    }
    const __m128 x0 = _mm_load_ps (s0), x1 = _mm_load_ps (s1), x2 = _mm_load_ps (s2), x3 = _mm_load_ps (s3);
    const __m128 half = _mm_set1_ps (0.5f);
    // The scalar catmullRom's operations in its order.
    __m128 a = _mm_sub_ps (x0, _mm_mul_ps (_mm_set1_ps (2.5f), x1));
    a = _mm_add_ps (a, _mm_mul_ps (_mm_set1_ps (2.0f), x2));
    a = _mm_sub_ps (a, _mm_mul_ps (half, x3));
    const __m128 b = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (x1, x2)), _mm_mul_ps (half, _mm_sub_ps (x3, x0)));
    a = _mm_mul_ps (_mm_add_ps (a, _mm_mul_ps (b, t)), t);
    a = _mm_mul_ps (_mm_add_ps (a, _mm_mul_ps (half, _mm_sub_ps (x2, x0))), t);
    return _mm_add_ps (a, x1);
}

inline void readFourTaps (const float* buffer, int32_t writePos, const float* delays, float* taps)
{
    _mm_storeu_ps (taps, readLanes (buffer, _mm_set1_epi32 (writePos), _mm_loadu_ps (delays)));
}

// One tap over a run of samples, four at a time: sample i reads start + i * increment samples behind
// writePos + i, as readTap would. Fills out[0] up to len rounded up to a multiple of four.
inline void readTapRun (const float* buffer, int32_t writePos, float start, float increment, int len, float* out)
{
    const __m128 startV = _mm_set1_ps (start);
    const __m128 incrementV = _mm_set1_ps (increment);
    for (int i = 0; i < len; i += 4)
    {
        const __m128 fi = _mm_setr_ps ((float) i, (float) (i + 1), (float) (i + 2), (float) (i + 3));
        const __m128i base = _mm_add_epi32 (_mm_set1_epi32 (writePos + i), _mm_setr_epi32 (0, 1, 2, 3));
        _mm_storeu_ps (out + i, readLanes (buffer, base, _mm_add_ps (startV, _mm_mul_ps (fi, incrementV))));
    }
}
#else
inline void readFourTaps (const float* buffer, int32_t writePos, const float* delays, float* taps)
{
    float x0[4], x1[4], x2[4], x3[4], t[4];
    for (int j = 0; j < 4; ++j)
    {
        int32_t q;
        splitDelay (writePos, delays[j], q, t[j]);
        x0[j] = buffer[(q - 1) & lineMask];
        x1[j] = buffer[q & lineMask];
        x2[j] = buffer[(q + 1) & lineMask];
        x3[j] = buffer[(q + 2) & lineMask];
    }
    for (int j = 0; j < 4; ++j)
        taps[j] = catmullRom (x0[j], x1[j], x2[j], x3[j], t[j]);
}

inline void readTapRun (const float* buffer, int32_t writePos, float start, float increment, int len, float* out)
{
    for (int i = 0; i < len; ++i)
        out[i] = readTap (buffer, writePos + i, start + (float) i * increment);
}
#endif

// Antiderivative of (tanh(drive v + bite) - tb) * satNorm - v; log cosh written so it cannot overflow.
inline double saturatorIntegral (double v, double drive, double bite, double tb, double satNorm)
{
    const double u = std::abs (drive * v + bite);
    return ((u + std::log1p (std::exp (-2.0 * u)) - ln2) / drive - tb * v) * satNorm - 0.5 * v * v;
}

inline uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

// True if a memo entry holds `key`; otherwise records `key` (and the caller recomputes).
template <size_t n>
bool sameKey (bool& valid, uint32_t (&stored)[n], const uint32_t (&key)[n])
{
    if (valid && std::equal (std::begin (key), std::end (key), std::begin (stored)))
        return true;
    std::copy (std::begin (key), std::end (key), std::begin (stored));
    valid = true;
    return false;
}

// Antiderivative saturator constants of one sub-block.
struct Saturator
{
    double drive, bite, tb, satNorm;
};

// Whether two successive saturator inputs are far enough apart for the difference quotient.
inline bool quotientUsable (double vd, double prevIn)
{
    return std::abs (vd - prevIn) > 1.0e-4;
}

// The curve at the midpoint of two inputs too close for the difference quotient.
inline double saturatorMidpoint (double vd, double prevIn, const Saturator& sat)
{
    const double vm = 0.5 * (vd + prevIn);
    return (std::tanh (sat.drive * vm + sat.bite) - sat.tb) * sat.satNorm - vm;
}

// One step of the antiderivative saturator: the mean of the curve between the previous input and vd.
inline float saturate (double vd, double integral, double prevIn, double prevF, const Saturator& sat)
{
    const double a = quotientUsable (vd, prevIn) ? (integral - prevF) / (vd - prevIn) : saturatorMidpoint (vd, prevIn, sat);
    return (float) (a + vd);
}

// Partial phasors turned by one sample each; the lanes are independent, so this loop vectorises.
inline void rotatePartials (double* __restrict re, double* __restrict im, const double* __restrict c,
                            const double* __restrict s, int count)
{
    for (int n = 0; n < count; ++n)
    {
        const double r = re[n];
        const double m = im[n];
        re[n] = r * c[n] - m * s[n];
        im[n] = m * c[n] + r * s[n];
    }
}

// True if no read of this sub-block reaches a sample the sub-block itself writes: every tap lies at
// least len + 8 samples back and far enough from the ring's length not to wrap onto the new samples.
// Then a line can be read for the whole sub-block first and written after.
bool readsOnlyOlderSamples (const LineSetup& setup, int len)
{
    const float lowest = (float) len + 8.0f;
    const float highest = (float) (lineLength - len - 8);
    for (int j = 0; j < 4; ++j)
    {
        const float first = setup.tapStart[j];
        const float last = setup.tapStart[j] + (float) (len - 1) * setup.tapIncrement[j];
        if (! (std::min (first, last) >= lowest && std::max (first, last) <= highest))
            return false;
    }
    return true;
}

// The lines of a voice as they stood at the start of the sub-block, for the coupling reads.
struct LineStarts
{
    const float* buffers[maxLines];
    int32_t writePos[maxLines];
    int count;
};

// One line over a whole sub-block, in stages: all reads, the loss filter and DC blocker, all
// saturator integrals (independent of each other), the saturator steps, then all writes. Each value is
// the same sum as the sample-by-sample loop forms; only independent work is reordered.
void renderLineBlock (DelayLine& line, int index, const LineStarts* coupled, const LineSetup& setup, int len,
                      float damp, float dcPole, float swirl, const Saturator& sat, const float* e, float* mix)
{
    float* const buffer = line.buffer.data();
    const int32_t writePos = line.writePos;
    float shapedIn[subBlockLength], swirlIn[subBlockLength], couple[subBlockLength];
    double integral[subBlockLength];

    float taps[4][subBlockLength];
    for (int j = 0; j < 4; ++j)
        readTapRun (buffer, writePos, setup.tapStart[j], setup.tapIncrement[j], len, taps[j]);

    std::fill (couple, couple + len, 0.0f);
    if (coupled != nullptr)
    {
        // The other lines' reads reach no further than this line's, so they too see only samples
        // written before this sub-block, even where those lines have already been rendered.
        float other[subBlockLength];
        for (int u = 0; u < coupled->count; ++u)
        {
            if (u == index)
                continue;
            readTapRun (coupled->buffers[u], coupled->writePos[u], setup.tapStart[0], setup.tapIncrement[0], len, other);
            for (int i = 0; i < len; ++i)
                couple[i] += other[i];
        }
        const float others = (float) (coupled->count - 1);
        for (int i = 0; i < len; ++i)
            couple[i] /= others;
    }

    for (int i = 0; i < len; ++i)
    {
        shapedIn[i] = taps[0][i];
        mix[i] = 0.25f * (taps[0][i] + taps[1][i] + taps[2][i] + taps[3][i]);
    }
    if (swirl > 0.0f)
        for (int i = 0; i < len; ++i)
            swirlIn[i] = setup.swirlGain * (taps[1][i] + taps[2][i] + taps[3][i]) / 3.0f;
    else
        std::fill (swirlIn, swirlIn + len, 0.0f);

    float lossState = line.lossState;
    float dcPrevIn = line.dcPrevIn;
    float dcOut = line.dcOut;
    for (int i = 0; i < len; ++i)
    {
        lossState = damp * lossState + (1.0f - damp) * shapedIn[i];
        const float y = lossState - dcPrevIn + dcPole * dcOut;
        dcPrevIn = lossState;
        dcOut = y;
        shapedIn[i] = y + setup.coupleGain * couple[i];
    }
    line.lossState = lossState;
    line.dcPrevIn = dcPrevIn;
    line.dcOut = dcOut;

    // The saturator integrals, as saturatorIntegral forms them, in passes: the exponentials, the
    // logarithms (independent calls that overlap), then the arithmetic two lanes at a time.
    double v[subBlockLength], u[subBlockLength], ex[subBlockLength];
    for (int i = 0; i < len; ++i)
    {
        v[i] = (double) shapedIn[i];
        u[i] = std::abs (sat.drive * v[i] + sat.bite);
    }
    for (int i = 0; i < len; ++i)
        ex[i] = std::exp (-2.0 * u[i]);
    for (int i = 0; i < len; ++i)
        ex[i] = std::log1p (ex[i]);
    for (int i = 0; i < len; ++i)
        integral[i] = ((u[i] + ex[i] - ln2) / sat.drive - sat.tb * v[i]) * sat.satNorm - 0.5 * v[i] * v[i];

    // Difference quotients against the previous input for every sample, two lanes at a time; where the
    // inputs are too close the midpoint replaces the quotient, as in saturate.
    double prevIns[subBlockLength], quotient[subBlockLength];
    prevIns[0] = line.satPrevIn;
    quotient[0] = (integral[0] - line.satPrevF) / (v[0] - line.satPrevIn);
    for (int i = 1; i < len; ++i)
    {
        prevIns[i] = v[i - 1];
        quotient[i] = (integral[i] - integral[i - 1]) / (v[i] - v[i - 1]);
    }

    for (int i = 0; i < len; ++i)
    {
        const double vd = v[i];
        const double a = quotientUsable (vd, prevIns[i]) ? quotient[i] : saturatorMidpoint (vd, prevIns[i], sat);
        const float shaped = (float) (a + vd);
        buffer[(size_t) ((writePos + i) & lineMask)] = shaped * setup.loopGain + swirlIn[i] + e[i];
    }
    line.satPrevIn = v[len - 1];
    line.satPrevF = integral[len - 1];
    line.writePos = writePos + len;
}
} // namespace

void renderVoiceBlock (Voice& voice, const float* params, const ShapeData& shape, float* outL, float* outR,
                       int len, float sinA, float sinB, float modWheel, float bendCents, uint32_t& rngState)
{
    const float sr = voice.sampleRate;
    const float lenF = (float) len;
    const bool gate = voice.gate;
    const float strikeLevel = voice.strikeEnv.amp;

    voice.time += lenF / sr;
    const float tMs = voice.time * 1000.0f;

    const float glide = params[Row::glide];
    float glideOffset = 0.0f;
    if (std::abs (glide) > 0.01f)
    {
        const float hold = params[Row::glideHold];
        glideOffset = tMs < hold ? glide
                                 : glide * std::exp (-(tMs - hold) / std::max (1.0f, params[Row::glideTime]));
    }

    const float fade = std::clamp ((tMs - params[Row::vibDelay]) / 300.0f, 0.0f, 1.0f);
    voice.vibratoPhase += twoPi * params[Row::vibRate] * lenF / sr;
    if (voice.vibratoPhase > twoPi)
        voice.vibratoPhase -= twoPi;

    const int note = voice.note;
    const float cents = (float) (note - 69) * 100.0f + glideOffset + bendCents
                        + std::sin (voice.vibratoPhase) * (fade * params[Row::vibDepth] + modWheel * 35.0f);
    const float keyFreq = 440.0f * std::exp2 (cents / 1200.0f);
    const float modLevel = voice.modEnv.amp;

    const int k = std::clamp ((int) std::lround (params[Row::lines]), 1, maxLines);

    const float tunnelSamples = (params[Row::tunnel] + 4.0f) * sr / 1000.0f;
    const float edge = params[Row::edge];
    const float edgeShape = std::pow (edge, 1.5f);
    const double drive = 6.0 * (double) edge + 0.3;
    const double bite = (double) params[Row::bite];
    const double tb = std::tanh (bite);
    const double satNorm = 1.0 / ((1.0 - tb * tb) * drive);
    const float dcPole = 1.0f - 10.0f * pi / sr;
    const float spreadScale = note > 60 ? std::exp2 (-0.5f * (float) (note - 60) / 12.0f) : 1.0f;

    const float damp = params[Row::damp];
    const float t60 = std::max (0.05f, params[Row::t60]);
    const float dt = lenF / sr;
    SetupMemo& memo = voice.memo;
    {
        const uint32_t key[4] = { bitsOf (damp), bitsOf (dcPole), bitsOf (2.0f * t60), bitsOf (sr) };
        if (! sameKey (memo.heldValid, memo.heldKey, key))
            memo.heldLimit = makeLoopLimit (damp, dcPole, 2.0f * t60, sr);
    }
    if (! gate)
    {
        const uint32_t key[3] = { bitsOf (damp), bitsOf (dcPole), bitsOf (sr) };
        if (! sameKey (memo.releasedValid, memo.releasedKey, key))
            memo.releasedLimit = makeLoopLimit (damp, dcPole, 0.6f, sr);
    }
    const LoopLimit heldLimit = memo.heldLimit;
    const LoopLimit releasedLimit = gate ? LoopLimit { 1.0f, 1.0f } : memo.releasedLimit;
    const float driftRate = params[Row::driftRate];
    const float driftAmount = params[Row::drift];
    {
        const uint32_t key[2] = { bitsOf (dt), bitsOf (driftRate) };
        if (! sameKey (memo.driftValid, memo.driftKey, key))
            memo.driftFollow = driftFollow (dt, driftRate);
    }
    const float follow = memo.driftFollow;
    {
        const uint32_t key[2] = { bitsOf ((float) k), bitsOf (params[Row::lineWidth]) };
        if (! sameKey (memo.panValid, memo.panKey, key))
        {
            for (int l = 0; l < k; ++l)
            {
                const float angle = (panPositions[k - 1][l] * params[Row::lineWidth] + 1.0f) * pi / 4.0f;
                const float panNorm = std::sqrt (2.0f) / std::sqrt ((float) k);
                memo.panL[l] = std::cos (angle) * panNorm;
                memo.panR[l] = std::sin (angle) * panNorm;
            }
        }
    }

    LineSetup setups[maxLines];
    for (int l = 0; l < k; ++l)
    {
        DelayLine& line = voice.delayLines[l];
        LineSetup& setup = setups[l];

        const float d0 = stepDrift (line.drifts[0], dt, driftRate, follow, rngState);
        const float lineCents = cents + spreadScale * (params[Row::spread] * (spreadFactors[k - 1][l] + 0.08f * line.detuneRand)
                                                       + 9.0f * driftAmount * d0);
        const float f = 440.0f * std::exp2 (lineCents / 1200.0f);
        const float period = sr / f;
        const float w = twoPi * f / sr;
        const LoopAngle loopAngle = makeLoopAngle (w);
        const float phi = lossPhase (damp, loopAngle);
        const float mag = lossMagnitude (damp, loopAngle);

        // The period less the loss filter's lag, plus the DC blocker's lead, less the read's own delay error.
        const float loopLen = std::max (3.0f, tunedLoopLength (period, phi - dcBlockerPhaseLead (dcPole, loopAngle), loopAngle));

        // Gain per trip that decays 60 dB in t60, corrected for the loss filter. Where the loss filter's
        // low-frequency gain and the DC blocker's lead would let a low mode grow, it is lowered until
        // every mode dies within twice t60 while held, and within 0.6 s once released.
        setup.baseGain = limitLoopGain (std::pow (10.0f, -3.0f * period / (t60 * sr)) / mag, loopLen, heldLimit);
        setup.loopGain = setup.baseGain + (1.025f - setup.baseGain) * edgeShape;
        if (! gate)
            setup.loopGain = limitLoopGain (std::min (setup.loopGain, std::pow (10.0f, -3.0f * period / (0.6f * sr)) / mag),
                                            loopLen, releasedLimit);

        const float s = l == 2 ? -1.0f : 1.0f;
        const float d1 = stepDrift (line.drifts[1], dt, driftRate, follow, rngState);
        const float d2 = stepDrift (line.drifts[2], dt, driftRate, follow, rngState);
        const float d3 = stepDrift (line.drifts[3], dt, driftRate, follow, rngState);
        const float volts[3] = {
            5.0f * params[Row::move2] * modLevel + params[Row::tune2] + 5.0f * s * params[Row::lfoAAmt] * sinA + 4.0f * driftAmount * d1,
            5.0f * params[Row::move3] * modLevel + params[Row::tune3] - 5.0f * s * params[Row::lfoAAmt] * sinA + 4.0f * driftAmount * d2,
            5.0f * params[Row::move4] * modLevel + params[Row::tune4] + 5.0f * s * params[Row::lfoBAmt] * sinB + 4.0f * driftAmount * d3
        };

        const float maxSlew = 0.006f * lenF;
        for (int j = 0; j < 3; ++j)
        {
            const float target = (std::clamp (volts[j], -5.0f, 5.0f) + 5.0f) / 10.0f * tunnelSamples;
            if (line.primed)
                line.tapOffset[j] += std::clamp (target - line.tapOffset[j], -maxSlew, maxSlew);
            else
                line.tapOffset[j] = target;
        }

        setup.loopLen = loopLen;
        setup.longestTap = 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            const float end = j == 0 ? loopLen : loopLen + line.tapOffset[j - 1];
            const float start = line.primed ? line.tapDelay[j] : end;
            if (j > 0)
                setup.longestTap = std::max (setup.longestTap, std::max (start, end));
            setup.tapStart[j] = start;
            setup.tapIncrement[j] = (end - start) / lenF;
            line.tapDelay[j] = end; // the value at the end of this sub-block
        }

        setup.panL = memo.panL[l];
        setup.panR = memo.panR[l];
    }

    const float bow = params[Row::bow];
    const float bowScale = std::clamp ((1.0f - setups[0].baseGain) * 30.0f, 0.002f, 1.0f);
    const float bowLevel = gate ? bowScale * bow : 0.0f;
    const float lock = bowLevel > 0.0f ? bowLevel / (strikeLevel + bowLevel + 1.0e-6f) : 0.0f;

    const float f0 = overtonePitch (params, shape, note, keyFreq, voice.velocity, lock);
    const float morphTime = params[Row::morphTime];
    const float morphRamp = morphTime > 0.0f ? std::min (tMs / morphTime, 1.0f) : 1.0f;
    const float morph = std::clamp (voice.velocity * params[Row::velMorph] + params[Row::morph] * morphRamp, 0.0f, 1.0f);

    const int count = buildPartials (params, shape, voice.partialAmp, voice.partialFreq, f0, morph, sr, memo.partials);
    if (! memo.oscValid || memo.oscRateKey != bitsOf (sr))
    {
        std::fill (std::begin (memo.oscFreqValid), std::end (memo.oscFreqValid), false);
        memo.oscValid = true;
        memo.oscRateKey = bitsOf (sr);
    }
    for (int n = 0; n < count; ++n)
    {
        const uint32_t freqKey = bitsOf (voice.partialFreq[n]);
        if (! memo.oscFreqValid[n] || memo.oscFreqKey[n] != freqKey)
        {
            const double theta = (double) voice.partialFreq[n] * 2.0 * 3.14159265358979323846 / (double) sr;
            voice.oscCos[n] = std::cos (theta);
            voice.oscSin[n] = std::sin (theta);
            memo.oscFreqValid[n] = true;
            memo.oscFreqKey[n] = freqKey;
        }
        const double r = 1.5 - (voice.oscRe[n] * voice.oscRe[n] + voice.oscIm[n] * voice.oscIm[n]) * 0.5;
        voice.oscRe[n] *= r;
        voice.oscIm[n] *= r;
    }

    const bool exciting = voice.strikeEnv.stage == 1 || strikeLevel > 1.0e-5f || (gate && bow > 0.001f);

    const float fc = std::clamp (params[Row::cutoff]
                                     * std::exp2 ((voice.velocity - 1.0f) * params[Row::velAmt]
                                                  + curveValue (shape.curveF, keyToCurveX (note)) * params[Row::filterCurveDepth]
                                                  + (float) (note - 60) * params[Row::keyTrack] / 12.0f
                                                  + modLevel * params[Row::envAmt]),
                                 30.0f, 0.45f * sr);
    const float g = std::tan (pi * fc / sr);
    const float kq = 2.0f - 2.0f * params[Row::res];
    const float a1 = 1.0f / (1.0f + g * (g + kq));
    const float a2 = g * a1;
    const float a3 = g * a2;

    const float velocity = voice.velocity;
    const float partialLevel = (1.0f - params[Row::velLevel] + params[Row::velLevel] * velocity) * params[Row::otLevel];
    const float dethumpCoef = 1.0f / (1.0f + twoPi * params[Row::dethump] / sr);
    const float outGain = (1.0f - params[Row::volVel] + params[Row::volVel] * velocity) * params[Row::level] * 0.8f;
    const float coupleAmount = 0.5f * params[Row::couple];
    const bool coupling = coupleAmount > 0.0f && k > 1;
    const float noise = params[Row::noise];
    const float swirl = params[Row::swirl];
    for (int l = 0; l < k; ++l)
    {
        LineSetup& setup = setups[l];
        setup.coupleGain = coupleAmount * std::min (8.0f * (1.0f - setup.baseGain), 1.0f);
        setup.swirlGain = std::min (10.0f * (1.0f - setup.baseGain), 1.0f) * swirl;
        if (! gate && (setup.coupleGain > 0.0f || setup.swirlGain > 0.0f))
            limitSideFeedback (setup, releasedLimit);
    }
    const float direct = params[Row::direct];

    float* const dethump = voice.dethumpState;
    float* const pink = voice.pink;
    const Saturator sat { drive, bite, tb, satNorm };

    // Envelopes and excitation first: they do not depend on the lines, and the random draws keep
    // their order because nothing else in the sub-block draws.
    float vol[subBlockLength], e[subBlockLength];
    float strike[subBlockLength];
    for (int i = 0; i < len; ++i)
    {
        strike[i] = stepEnvelope (voice.strikeEnv);
        stepEnvelope (voice.modEnv);
        vol[i] = stepEnvelope (voice.volumeEnv);
    }

    if (exciting)
    {
        // All the sub-block's phasor turns first, keeping each partial's imaginary parts per sample;
        // then the sums of all samples side by side, each still adding its partials in order 0, 1, ...
        alignas (16) double history[maxPartials][subBlockLength];
        for (int i = 0; i < len; ++i)
        {
            rotatePartials (voice.oscRe, voice.oscIm, voice.oscCos, voice.oscSin, count);
            for (int n = 0; n < count; ++n)
                history[n][i] = voice.oscIm[n];
        }
        alignas (16) double sums[subBlockLength] {};
        for (int n = 0; n < count; ++n)
        {
            const double amp = (double) voice.partialAmp[n];
            for (int i = 0; i < len; ++i)
                sums[i] += amp * history[n][i];
        }

        for (int i = 0; i < len; ++i)
        {
            const float partialSum = (float) sums[i];

            const float wn = 2.0f * nextRandom (rngState) - 1.0f;
            pink[0] = 0.99765f * pink[0] + 0.0990460f * wn;
            pink[1] = 0.963f * pink[1] + 0.2965164f * wn;
            pink[2] = 0.57f * pink[2] + 1.0526913f * wn;
            const float breath = pink[0] + pink[1] + pink[2] + 0.1848f * wn;

            const float x = (strike[i] + bowLevel) * (partialSum * partialLevel + 0.2f * noise * breath);
            dethump[0] = (dethump[0] + x - dethump[1]) * dethumpCoef;
            dethump[1] = x;
            dethump[2] = (dethump[2] + dethump[0] - dethump[3]) * dethumpCoef;
            dethump[3] = dethump[0];
            e[i] = dethump[2];
        }
    }
    else
    {
        std::fill (e, e + len, 0.0f);
    }

    bool blockwise = true;
    for (int l = 0; l < k && blockwise; ++l)
        blockwise = readsOnlyOlderSamples (setups[l], len);

    float sumL[subBlockLength], sumR[subBlockLength];
    if (blockwise)
    {
        LineStarts starts;
        starts.count = k;
        for (int l = 0; l < k; ++l)
        {
            starts.buffers[l] = voice.delayLines[l].buffer.data();
            starts.writePos[l] = voice.delayLines[l].writePos;
        }
        float mix[maxLines][subBlockLength];
        for (int l = 0; l < k; ++l)
            renderLineBlock (voice.delayLines[l], l, coupling ? &starts : nullptr, setups[l], len, damp, dcPole, swirl,
                             sat, e, mix[l]);
        for (int i = 0; i < len; ++i)
        {
            float left = 0.0f;
            float right = 0.0f;
            for (int l = 0; l < k; ++l)
            {
                left += mix[l][i] * setups[l].panL;
                right += mix[l][i] * setups[l].panR;
            }
            sumL[i] = left;
            sumR[i] = right;
        }
    }
    else
    {
        for (int i = 0; i < len; ++i)
        {
            // Every read of this sample lies at least three samples behind the lines' write positions, so
            // the lines are read first, then shaped, then written: the same sums in an order that lets the
            // three saturators overlap.
            float shapedIn[maxLines], swirlIn[maxLines], mixIn[maxLines];
            const float fi = (float) i;
            for (int l = 0; l < k; ++l)
            {
                DelayLine& line = voice.delayLines[l];
                const LineSetup& setup = setups[l];
                const float* const buffer = line.buffer.data();

                float delays[4], taps[4];
                for (int j = 0; j < 4; ++j)
                    delays[j] = setup.tapStart[j] + fi * setup.tapIncrement[j];
                readFourTaps (buffer, line.writePos, delays, taps);

                line.lossState = damp * line.lossState + (1.0f - damp) * taps[0];
                const float y = line.lossState - line.dcPrevIn + dcPole * line.dcOut;
                line.dcPrevIn = line.lossState;
                line.dcOut = y;

                float c = 0.0f;
                if (coupling)
                {
                    for (int u = 0; u < k; ++u)
                        if (u != l)
                            c += readTap (voice.delayLines[u].buffer.data(), voice.delayLines[u].writePos, delays[0]);
                    c /= (float) (k - 1);
                }
                shapedIn[l] = y + setup.coupleGain * c;
                swirlIn[l] = swirl > 0.0f ? setup.swirlGain * (taps[1] + taps[2] + taps[3]) / 3.0f : 0.0f;
                mixIn[l] = 0.25f * (taps[0] + taps[1] + taps[2] + taps[3]);
            }

            float shaped[maxLines];
            for (int l = 0; l < k; ++l)
            {
                DelayLine& line = voice.delayLines[l];
                const double vd = (double) shapedIn[l];
                const double integral = saturatorIntegral (vd, drive, bite, tb, satNorm);
                shaped[l] = saturate (vd, integral, line.satPrevIn, line.satPrevF, sat);
                line.satPrevIn = vd;
                line.satPrevF = integral;
            }

            float left = 0.0f;
            float right = 0.0f;
            for (int l = 0; l < k; ++l)
            {
                DelayLine& line = voice.delayLines[l];
                const LineSetup& setup = setups[l];
                line.buffer[(size_t) (line.writePos & lineMask)] = shaped[l] * setup.loopGain + swirlIn[l] + e[i];
                ++line.writePos;
                left += mixIn[l] * setup.panL;
                right += mixIn[l] * setup.panR;
            }
            sumL[i] = left;
            sumR[i] = right;
        }
    }

    for (int i = 0; i < len; ++i)
    {
        const float dr = e[i] * direct;
        const float x[2] = { sumL[i] + dr, sumR[i] + dr };
        float low[2];
        for (int side = 0; side < 2; ++side)
        {
            const float y = x[side] - voice.outDcIn[side] + 0.9995f * voice.outDcOut[side];
            voice.outDcIn[side] = x[side];
            voice.outDcOut[side] = y;

            const float ic1 = voice.svfIc1[side];
            const float ic2 = voice.svfIc2[side];
            const float d = y - ic2;
            const float band = a1 * ic1 + a2 * d;
            low[side] = ic2 + a2 * ic1 + a3 * d;
            voice.svfIc1[side] = 2.0f * band - ic1;
            voice.svfIc2[side] = 2.0f * low[side] - ic2;
        }

        outL[i] += vol[i] * outGain * low[0];
        outR[i] += vol[i] * outGain * low[1];
    }

    for (int l = 0; l < k; ++l)
    {
        DelayLine& line = voice.delayLines[l];
        line.primed = true;
        if (line.writePos > (1 << 30))
            line.writePos = (line.writePos & lineMask) | lineLength;
    }
    for (int l = k; l < maxLines; ++l)
        if (voice.delayLines[l].primed)
            clearDelayLine (voice.delayLines[l]);

    if (voice.volumeEnv.stage == 0)
        voice.active = false;
}

} // namespace Lro
