// Kernel bodies, written once with GCC's vector types and compiled once per instruction set: the
// including file sets the target and LRO_SIMD_BYTES (the register width) and LRO_SIMD_LEVEL (1 SSE2,
// 2 AVX2, 3 AVX-512). Every vector is loaded and stored unaligned (memcpy), and no vector is passed
// between functions that are not inlined, so nothing depends on the stack's alignment.
//
// The maths is written out rather than taken from the C library so that it runs in lanes:
//  - exp(x), x <= 0: Cody-Waite reduction by ln 2 and the Taylor series to r^13 (|r| <= ln 2 / 2);
//  - log1p(y), 0 <= y <= 1: the reduction of 1 + y to [sqrt(1/2), sqrt 2], the series in
//    s = f / (2 + f) (the classic minimax coefficients) and the rounding error of 1 + y added back;
//  - sin and cos: reduction by pi/2 in two (double) or three (float) parts and the Taylor series on
//    [-pi/4, pi/4].

namespace
{
constexpr int doubleLanes = LRO_SIMD_BYTES / 8;
constexpr int floatLanes = LRO_SIMD_BYTES / 4;

typedef double VD __attribute__ ((vector_size (LRO_SIMD_BYTES)));
typedef int64_t VL __attribute__ ((vector_size (LRO_SIMD_BYTES)));
typedef float VF __attribute__ ((vector_size (LRO_SIMD_BYTES)));
typedef int32_t VI __attribute__ ((vector_size (LRO_SIMD_BYTES)));
typedef float VFH __attribute__ ((vector_size (LRO_SIMD_BYTES / 2))); // as many floats as doubles

template <typename V, typename T>
inline V load (const T* p)
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V, typename T>
inline void store (T* p, V v)
{
    std::memcpy (p, &v, sizeof v);
}

template <typename To, typename From>
inline To bits (From v)
{
    static_assert (sizeof (To) == sizeof (From));
    To t;
    std::memcpy (&t, &v, sizeof t);
    return t;
}

#include "engine/voice/EnvelopeFormulas.inl"
#include "engine/voice/LoopFormulas.inl"

inline VD splat (double x) { return VD {} + x; }
inline VF splat (float x) { return VF {} + x; }

// Whether any or every lane of a comparison holds.
inline bool anyDoubleLane (VL mask)
{
#if LRO_SIMD_LEVEL == 3
    return _mm512_test_epi64_mask ((__m512i) mask, (__m512i) mask) != 0;
#elif LRO_SIMD_LEVEL == 2
    return _mm256_movemask_pd ((__m256d) mask) != 0;
#else
    return _mm_movemask_pd ((__m128d) mask) != 0;
#endif
}

inline bool allDoubleLanes (VL mask)
{
#if LRO_SIMD_LEVEL == 3
    return _mm512_test_epi64_mask ((__m512i) mask, (__m512i) mask) == 0xff;
#elif LRO_SIMD_LEVEL == 2
    return _mm256_movemask_pd ((__m256d) mask) == 0xf;
#else
    return _mm_movemask_pd ((__m128d) mask) == 0x3;
#endif
}

inline bool allFloatLanes (VI mask)
{
#if LRO_SIMD_LEVEL == 3
    return _mm512_test_epi32_mask ((__m512i) mask, (__m512i) mask) == 0xffff;
#elif LRO_SIMD_LEVEL == 2
    return _mm256_movemask_ps ((__m256) mask) == 0xff;
#else
    return _mm_movemask_ps ((__m128) mask) == 0xf;
#endif
}

// Runs `body` on whole vectors of n elements; the last, partial vector goes through a zero-padded copy.
template <int lanes, typename T, typename U, typename Body>
inline void forVectors (const T* in, U* out, int n, Body body)
{
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        body (in + i, out + i);
    if (i < n)
    {
        T padIn[lanes] {};
        U padOut[lanes] {};
        std::memcpy (padIn, in + i, sizeof (T) * (size_t) (n - i));
        body (padIn, padOut);
        std::memcpy (out + i, padOut, sizeof (U) * (size_t) (n - i));
    }
}

constexpr double ln2Hi = 6.93147180369123816490e-01; // ln 2 in two parts; n * ln2Hi is exact
constexpr double ln2Lo = 1.90821492927058770002e-10;
constexpr double roundShifter = 0x1.8p52; // adding it rounds a double below 2^51 to an integer

// e^r for |r| <= ln 2 / 2: the series to r^13, evaluated by Estrin's scheme, whose few dependent steps
// let several vectors overlap.
inline VD expReduced (VD r)
{
    constexpr double a[14] = { 1.0, 1.0, 0.5, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0, 1.0 / 5040.0, 1.0 / 40320.0,
                               1.0 / 362880.0, 1.0 / 3628800.0, 1.0 / 39916800.0, 1.0 / 479001600.0, 1.0 / 6227020800.0 };
    const VD r2 = r * r;
    const VD r4 = r2 * r2;
    const VD r8 = r4 * r4;
    const VD low = (a[0] + a[1] * r + r2 * (a[2] + a[3] * r)) + r4 * ((a[4] + a[5] * r) + r2 * (a[6] + a[7] * r));
    const VD high = (a[8] + a[9] * r + r2 * (a[10] + a[11] * r)) + r4 * (a[12] + a[13] * r);
    return low + r8 * high;
}

// x = n ln 2 + r for x <= 0, |r| <= ln 2 / 2, and scale = 2^n; x is held at -708 below that (where e^x
// is subnormal), and `tiny` marks those lanes.
struct ExpReduction
{
    VL tiny;
    VD r, scale;
};

inline ExpReduction reduceNonPositive (VD wanted)
{
    ExpReduction e;
    e.tiny = wanted < -708.0;
    const VD x = e.tiny ? splat (-708.0) : wanted;
    const VD shifted = x * (1.0 / ln2Hi) + roundShifter;
    const VD n = shifted - roundShifter;
    e.r = x - n * ln2Hi;
    e.r = e.r - n * ln2Lo;
    e.scale = bits<VD> ((bits<VL> (shifted) - bits<VL> (splat (roundShifter)) + 1023) << 52);
    return e;
}

// e^x for x <= 0; below -708 it gives 0.
inline VD expNonPositive (VD wanted)
{
    const ExpReduction e = reduceNonPositive (wanted);
    return e.tiny ? splat (0.0) : expReduced (e.r) * e.scale;
}

// log1p(y) for 0 <= y <= 1.
inline VD log1pUnit (VD y)
{
    constexpr double lg1 = 6.666666666666735130e-01, lg2 = 3.999999999940941908e-01, lg3 = 2.857142874366239149e-01,
                     lg4 = 2.222219843214978396e-01, lg5 = 1.818357216161805012e-01, lg6 = 1.531383769920937332e-01,
                     lg7 = 1.479819860511658591e-01;
    const VD w = y + 1.0;
    const VD c = (y - (w - 1.0)) / w; // what rounding 1 + y lost, relative to it
    const VL high = w > 1.41421356237309504880;
    const VD f = high ? w * 0.5 - 1.0 : w - 1.0;
    const VD k = high ? splat (1.0) : splat (0.0);
    const VD s = f / (f + 2.0);
    const VD z = s * s;
    const VD z2 = z * z;
    const VD r = z * (lg1 + z2 * (lg3 + z2 * (lg5 + z2 * lg7))) + z2 * (lg2 + z2 * (lg4 + z2 * lg6));
    const VD halfSquare = 0.5 * f * f;
    return k * ln2Hi - ((halfSquare - (s * (halfSquare + r) + (k * ln2Lo + c))) - f);
}

inline VD softplusTailV (VD u) { return log1pUnit (expNonPositive (-2.0 * u)); }

void softplusTail (const double* u, double* out, int n)
{
    forVectors<doubleLanes> (u, out, n, [] (const double* in, double* o) { store (o, softplusTailV (load<VD> (in))); });
}

// log cosh a. Where every lane is within +-1/2, as in a quiet or gently driven loop, by a polynomial in
// a^2 (fitted to log cosh(a) / a^2, within 1e-19); otherwise as |a| + log1p(e^-2|a|) - ln 2, which cannot
// overflow.
inline VD logCoshV (VD a)
{
    const VD u = a < 0.0 ? -a : a;
    if (allDoubleLanes ((VL) (u <= 0.5)))
    {
        constexpr double c[11] = { 0.5, -0.08333333333333322, 0.02222222222220464, -0.0067460317449306514,
                                   0.0021869488181796267, -0.0007386022938034345, 0.0002565727173183133,
                                   -9.092986784967451e-05, 3.2484115789495745e-05, -1.10330037424675e-05,
                                   2.6907621419496424e-06 };
        const VD t = u * u;
        const VD t2 = t * t;
        const VD t4 = t2 * t2;
        const VD low = (c[0] + c[1] * t + t2 * (c[2] + c[3] * t)) + t4 * ((c[4] + c[5] * t) + t2 * (c[6] + c[7] * t));
        const VD high = (c[8] + c[9] * t) + t2 * c[10];
        return t * (low + (t4 * t4) * high);
    }
    constexpr double ln2 = 0.69314718055994530942;
    return u + softplusTailV (u) - ln2;
}

// The saturator's antiderivative at v.
inline VD saturatorIntegralV (VD v, const SaturatorShape& shape) { return saturatorIntegral (v, logCoshV (v * shape.drive + shape.bite), shape); }

void saturatorIntegrals (const double* v, double* integral, int n, const SaturatorShape& wanted)
{
    const SaturatorShape shape = wanted; // a copy the writes cannot alias
    forVectors<doubleLanes> (v, integral, n, [&] (const double* in, double* o) { store (o, saturatorIntegralV (load<VD> (in), shape)); });
}

// e^x - 1 for x <= 0, from the same reduction and series as the exponential: with x = n ln 2 + r it is
// 2^n (e^r - 1) + (2^n - 1), where the second term is exact.
inline VD expm1NonPositive (VD wanted)
{
    const ExpReduction e = reduceNonPositive (wanted);
    VD p = splat (1.0 / 6227020800.0); // 1/13!
    constexpr double inverseFactorials[] = { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                             1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0,
                                             1.0 / 6.0, 0.5, 1.0 };
    for (double c : inverseFactorials)
        p = p * e.r + c;
    return e.tiny ? splat (-1.0) : e.scale * (p * e.r) + (e.scale - 1.0);
}

// tanh x = -m / (2 + m) with m = e^-2|x| - 1, signed.
inline VD tanhV (VD x)
{
    const VD m = expm1NonPositive (-2.0 * (x < 0.0 ? -x : x));
    const VD t = -m / (m + 2.0);
    return x < 0.0 ? -t : t;
}


// sin and cos of r, |r| <= pi/4, by their series to r^17 and r^18 in Horner form.
inline void sinCosSmall (VD r, VD& s, VD& c)
{
    const VD z = r * r;
    VD ps = splat (1.0 / 355687428096000.0); // 1/17!
    for (double k : { 1.0 / 1307674368000.0, 1.0 / 6227020800.0, 1.0 / 39916800.0, 1.0 / 362880.0, 1.0 / 5040.0,
                      1.0 / 120.0, 1.0 / 6.0 })
        ps = k - z * ps;
    s = r - r * z * ps;
    VD pc = splat (1.0 / 6402373705728000.0); // 1/18!
    for (double k : { 1.0 / 20922789888000.0, 1.0 / 87178291200.0, 1.0 / 479001600.0, 1.0 / 3628800.0, 1.0 / 40320.0,
                      1.0 / 720.0, 1.0 / 24.0, 0.5 })
        pc = k - z * pc;
    c = 1.0 - z * pc;
}

void phasorSteps (const float* hz, double scale, double* c, double* s, int n)
{
    constexpr double halfPiHi = 1.57079632673412561417e+00; // pi/2 in two parts; k * halfPiHi is exact
    constexpr double halfPiLo = 6.07710050650619224932e-11;
    for (int i = 0; i < n; i += doubleLanes)
    {
        float pad[doubleLanes] {};
        const int m = n - i < doubleLanes ? n - i : doubleLanes;
        std::memcpy (pad, hz + i, sizeof (float) * (size_t) m);
        // Beyond 2^30 radians the reduction would lose every bit; such angles belong only to partials far
        // above the band, which are silent, and they turn by nothing.
        const VD wanted = __builtin_convertvector (load<VFH> (pad), VD) * scale;
        const VL representable = wanted < 0x1p30 && wanted > -0x1p30;
        const VD theta = representable ? wanted : splat (0.0);
        const VD shifted = theta * (2.0 / 3.14159265358979323846) + roundShifter;
        const VD k = shifted - roundShifter;
        const VD r = (theta - k * halfPiHi) - k * halfPiLo;
        VD sr, cr;
        sinCosSmall (r, sr, cr);
        const VL quadrant = bits<VL> (shifted) - bits<VL> (splat (roundShifter));
        const VL odd = (quadrant & 1) != 0;
        const VD sinV = odd ? cr : sr;
        const VD cosV = odd ? sr : cr;
        const VD sinSign = ((quadrant & 2) != 0) ? splat (-1.0) : splat (1.0);
        const VD cosSign = (((quadrant + 1) & 2) != 0) ? splat (-1.0) : splat (1.0);
        double outS[doubleLanes], outC[doubleLanes];
        store (outS, sinV * sinSign);
        store (outC, cosV * cosSign);
        std::memcpy (s + i, outS, sizeof (double) * (size_t) m);
        std::memcpy (c + i, outC, sizeof (double) * (size_t) m);
    }
}

// Turns `groupSize` vectors of phasors through the sub-block with their state in registers, adding
// their weighted imaginary parts into the per-sample vector totals.
template <int groupSize>
inline void turnGroup (double* re, double* im, const double* c, const double* s, const double* a, int len, VD* totals)
{
    VD x[groupSize], y[groupSize];
    for (int j = 0; j < groupSize; ++j)
    {
        x[j] = load<VD> (re + j * doubleLanes);
        y[j] = load<VD> (im + j * doubleLanes);
    }
    for (int i = 0; i < len; ++i)
    {
        VD total = totals[i];
        for (int j = 0; j < groupSize; ++j)
        {
            const VD cv = load<VD> (c + j * doubleLanes), sv = load<VD> (s + j * doubleLanes);
            const VD ny = y[j] * cv + x[j] * sv;
            x[j] = x[j] * cv - y[j] * sv;
            y[j] = ny;
            total += load<VD> (a + j * doubleLanes) * ny;
        }
        totals[i] = total;
    }
    for (int j = 0; j < groupSize; ++j)
    {
        store (re + j * doubleLanes, x[j]);
        store (im + j * doubleLanes, y[j]);
    }
}

void sumPartials (double* re, double* im, const double* c, const double* s, const float* amp, int count, int len,
                  double* sums)
{
    constexpr int most = 32;
    const int vectors = (count + doubleLanes - 1) / doubleLanes;
    // Working copies padded with still phasors of zero amplitude, so the spare lanes change nothing.
    double r[most] {}, m[most] {}, cs[most] {}, sn[most] {}, a[most] {};
    for (int n = 0; n < count; ++n)
    {
        r[n] = re[n];
        m[n] = im[n];
        cs[n] = c[n];
        sn[n] = s[n];
        a[n] = (double) amp[n];
    }
    VD totals[most] {};
    constexpr int group = 4;
    for (int v = 0; v < vectors; v += group)
    {
        const int at = v * doubleLanes;
        switch (vectors - v < group ? vectors - v : group)
        {
            case 1: turnGroup<1> (r + at, m + at, cs + at, sn + at, a + at, len, totals); break;
            case 2: turnGroup<2> (r + at, m + at, cs + at, sn + at, a + at, len, totals); break;
            case 3: turnGroup<3> (r + at, m + at, cs + at, sn + at, a + at, len, totals); break;
            default: turnGroup<4> (r + at, m + at, cs + at, sn + at, a + at, len, totals); break;
        }
    }
    for (int i = 0; i < len; ++i)
    {
        double lanes[doubleLanes];
        store (lanes, totals[i]);
        double sum = 0.0;
        for (double lane : lanes)
            sum += lane;
        sums[i] += sum;
    }
    for (int n = 0; n < count; ++n)
    {
        re[n] = r[n];
        im[n] = m[n];
    }
}

constexpr int32_t ringMask = 32767;

inline VF gather (const float* ring, VI at)
{
    at &= ringMask;
#if LRO_SIMD_LEVEL == 3
    return (VF) _mm512_mask_i32gather_ps (_mm512_setzero_ps(), (__mmask16) 0xffff, (__m512i) at, ring, 4);
#elif LRO_SIMD_LEVEL == 2
    return (VF) _mm256_i32gather_ps (ring, (__m256i) at, 4);
#else
    VF v;
    for (int j = 0; j < floatLanes; ++j)
        v[j] = ring[at[j]];
    return v;
#endif
}

// One tap over a sub-block: out[i] reads start + i * increment samples behind writePos + i. It writes
// whole vectors, len rounded up to the lanes (at most 32 values).
inline void tapRun (const float* ring, int32_t writePos, float start, float increment, int len, float* out)
{
    VF step {};
    VI offset {};
    for (int j = 0; j < floatLanes; ++j)
    {
        step[j] = (float) j;
        offset[j] = j;
    }
    for (int i = 0; i < len; i += floatLanes)
    {
        const VF delay = (step + (float) i) * increment + start;
        const VI whole = __builtin_convertvector (delay, VI); // delays are positive: truncation is the floor
        const VF frac = delay - __builtin_convertvector (whole, VF);
        const VI hasFrac = frac > 0.0f;
        // One sample further back where the delay has a fraction (hasFrac is -1 there).
        const VI q = (offset + (writePos + i)) - whole + hasFrac;
        const VF t = hasFrac ? 1.0f - frac : splat (0.0f);
        VF x0, x1, x2, x3;
        // Mostly the read moves on by exactly one sample per sample: then the four points of all lanes
        // are four overlapping runs of the ring, read without a gather.
        const int32_t first = (q[0] - 1) & ringMask;
        if (first + floatLanes + 3 <= ringMask + 1 && allFloatLanes ((VI) (q == offset + q[0])))
        {
            x0 = load<VF> (ring + first);
            x1 = load<VF> (ring + first + 1);
            x2 = load<VF> (ring + first + 2);
            x3 = load<VF> (ring + first + 3);
        }
        else
        {
            x0 = gather (ring, q - 1);
            x1 = gather (ring, q);
            x2 = gather (ring, q + 1);
            x3 = gather (ring, q + 2);
        }
        store (out + i, catmullRom (x0, x1, x2, x3, t));
    }
}

void catmullRomRun (const float* ring, int32_t writePos, float start, float increment, int len, float* out)
{
    float whole[32];
    tapRun (ring, writePos, start, increment, len, whole);
    std::memcpy (out, whole, sizeof (float) * (size_t) len);
}

// The line's sub-block in stages: the four taps and the coupling reads, the loss filter and DC blocker
// (the one recursion), the saturator in double lanes, then the writes. Working arrays hold whole vectors;
// lanes past len compute values that are never used.
void lineBlock (LineBlock& line)
{
    constexpr int most = 32;
    const int len = line.len;
    const float* const ring = line.ring;
    const int32_t writePos = line.writePos;

    float taps[4][most];
    for (int j = 0; j < 4; ++j)
        tapRun (ring, writePos, line.tapStart[j], line.tapIncrement[j], len, taps[j]);

    float couple[most] {};
    if (line.coupledCount > 0)
    {
        float other[most];
        for (int u = 0; u < line.coupledCount; ++u)
        {
            tapRun (line.coupledRings[u], line.coupledWritePos[u], line.tapStart[0], line.tapIncrement[0], len, other);
            for (int i = 0; i < len; i += floatLanes)
                store (couple + i, load<VF> (couple + i) + load<VF> (other + i));
        }
        const float others = (float) line.coupledCount;
        for (int i = 0; i < len; i += floatLanes)
            store (couple + i, load<VF> (couple + i) / others);
    }

    for (int i = 0; i < len; i += floatLanes)
        store (line.mix + i, tapMix (load<VF> (taps[0] + i), load<VF> (taps[1] + i), load<VF> (taps[2] + i), load<VF> (taps[3] + i)));

    // Inputs and integrals, each one place behind: [0] is the previous sub-block's last.
    double in[most + 1], integral[most + 1];
    in[0] = line.satPrevIn;
    integral[0] = line.satPrevF;
    float lossState = line.lossState, dcPrevIn = line.dcPrevIn, dcOut = line.dcOut;
    for (int i = 0; i < len; ++i)
        in[i + 1] = (double) (lossAndDcStep (lossState, dcPrevIn, dcOut, taps[0][i], line.damp, line.dcPole) + line.coupleGain * couple[i]);
    for (int i = len; i < most; ++i)
        in[i + 1] = in[len];
    line.lossState = lossState;
    line.dcPrevIn = dcPrevIn;
    line.dcOut = dcOut;

    const SaturatorShape& shape = line.saturator;
    for (int i = 0; i < len; i += doubleLanes)
        store (integral + i + 1, saturatorIntegralV (load<VD> (in + i + 1), shape));

    float shaped[most];
    for (int i = 0; i < len; i += doubleLanes)
    {
        const VD v = load<VD> (in + i + 1), prevIn = load<VD> (in + i);
        const VD step = v - prevIn;
        const VL near = (step < 0.0 ? -step : step) <= saturatorMinStep;
        VD a = saturatorQuotient (load<VD> (integral + i + 1), load<VD> (integral + i), v, prevIn);
        if (anyDoubleLane (near))
        {
            const VD vm = 0.5 * (v + prevIn);
            a = near ? saturatorMidpoint (tanhV (vm * shape.drive + shape.bite), vm, shape) : a;
        }
        store (shaped + i, __builtin_convertvector (a + v, VFH));
    }
    line.satPrevIn = in[len];
    line.satPrevF = integral[len];

    float out[most];
    for (int i = 0; i < len; i += floatLanes)
    {
        const VF swirl = line.swirlOn ? swirlFeed (line.swirlGain, load<VF> (taps[1] + i), load<VF> (taps[2] + i), load<VF> (taps[3] + i))
                                      : splat (0.0f);
        store (out + i, loopWrite (load<VF> (shaped + i), line.loopGain, swirl, load<VF> (line.excitation + i)));
    }
    const int at = writePos & ringMask;
    const int before = len < ringMask + 1 - at ? len : ringMask + 1 - at;
    std::memcpy (line.ring + at, out, sizeof (float) * (size_t) before);
    std::memcpy (line.ring, out + before, sizeof (float) * (size_t) (len - before));
    line.writePos = writePos + len;
}

// sin and cos of x, |x| up to about 100: reduction by pi/2 in three parts, series on [-pi/4, pi/4].
inline void sinCosF (VF x, VF& s, VF& c)
{
    constexpr float halfPi1 = 0x1.92p+0f, halfPi2 = 0x1.fb5444p-12f, halfPi3 = 0x1.68c234p-39f; // pi/2 in three parts
    constexpr float shifter = 0x1.8p23f;
    const VF shifted = x * (float) (2.0 / 3.14159265358979323846) + shifter;
    const VF k = shifted - shifter;
    const VF r = ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
    const VF z = r * r;
    const VF sinR = r + r * z * (-1.0f / 6.0f + z * (1.0f / 120.0f + z * (-1.0f / 5040.0f + z * (1.0f / 362880.0f))));
    const VF cosR = 1.0f - z * (0.5f - z * (1.0f / 24.0f - z * (1.0f / 720.0f - z * (1.0f / 40320.0f - z * (1.0f / 3628800.0f)))));
    const VI quadrant = bits<VI> (shifted) - bits<VI> (splat (shifter));
    const VI odd = (quadrant & 1) != 0;
    const VF sinV = odd ? cosR : sinR;
    const VF cosV = odd ? sinR : cosR;
    s = ((quadrant & 2) != 0) ? -sinV : sinV;
    c = (((quadrant + 1) & 2) != 0) ? -cosV : cosV;
}

void sines (const float* x, float* out, int n)
{
    forVectors<floatLanes> (x, out, n, [] (const float* in, float* o) {
        VF s, c;
        sinCosF (load<VF> (in), s, c);
        store (o, s);
    });
}

// ---- Single-precision maths for the lines' tuning, within 3 ulp over the ranges it meets -------------

constexpr float pif = 3.14159265358979323846f;

inline VF absF (VF x) { return bits<VF> (bits<VI> (x) & 0x7fffffff); }

inline VF sqrtF (VF x)
{
#if LRO_SIMD_LEVEL == 3
    return (VF) _mm512_maskz_sqrt_ps ((__mmask16) 0xffff, (__m512) x); // the unmasked form trips a false warning in GCC 12
#elif LRO_SIMD_LEVEL == 2
    return (VF) _mm256_sqrt_ps ((__m256) x);
#else
    return (VF) _mm_sqrt_ps ((__m128) x);
#endif
}

// 2^x, x clamped to [-126, 126]: 2^round(x) times the series of e^(r ln 2) to r^7, |r| <= 1/2.
inline VF exp2F (VF x)
{
    constexpr float shifter = 0x1.8p23f;
    x = x < -126.0f ? splat (-126.0f) : x;
    x = x > 126.0f ? splat (126.0f) : x;
    const VF shifted = x + shifter;
    const VF r = x - (shifted - shifter);
    VF p = splat (1.525273380405984e-5f);
    for (float c : { 1.5403530393381606e-4f, 1.3333558146428443e-3f, 9.618129107628477e-3f, 5.550410866482158e-2f,
                     2.402265069591007e-1f, 6.931471805599453e-1f, 1.0f })
        p = p * r + c;
    return p * bits<VF> ((bits<VI> (shifted) - bits<VI> (splat (shifter)) + 127) << 23);
}

// atan t for 0 <= t <= 1: reduced past tan(pi/8) by (t - 1) / (t + 1), then a minimax polynomial.
inline VF atanUnit (VF t)
{
    const VI big = t > 0.41421356237309505f;
    const VF x = big ? (t - 1.0f) / (t + 1.0f) : t;
    const VF z = x * x;
    const VF base = big ? splat (pif / 4.0f) : splat (0.0f);
    return base + (x + x * z * (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f));
}

inline VF atan2F (VF y, VF x)
{
    const VF ax = absF (x), ay = absF (y);
    const VI steep = ay > ax;
    const VF hi = steep ? ay : ax, lo = steep ? ax : ay;
    VF a = atanUnit (hi > 0.0f ? lo / hi : splat (0.0f));
    a = steep ? pif / 2.0f - a : a;
    a = x < 0.0f ? pif - a : a;
    return y < 0.0f ? -a : a;
}

// ---- Lines' tuning ---------------------------------------------------------------------------------

// The response of a Catmull-Rom read at w, t (0..1) past the older of its two middle samples, relative to
// that sample.
inline void interpolatorResponse (VF t, VF cosW, VF sinW, VF cos2W, VF sin2W, VF& re, VF& im)
{
    const VF t2 = t * t;
    const VF t3 = t2 * t;
    const VF c0 = -0.5f * t + t2 - 0.5f * t3;
    const VF c1 = 1.0f - 2.5f * t2 + 1.5f * t3;
    const VF c2 = 0.5f * t + 2.0f * t2 - 1.5f * t3;
    const VF c3 = -0.5f * t2 + 0.5f * t3;
    re = c1 + (c0 + c2) * cosW + c3 * cos2W;
    im = (c2 - c0) * sinW + c3 * sin2W;
}

// Where a read of delay `length` falls between its samples.
inline VF readFraction (VF length)
{
    const VF fraction = length - __builtin_convertvector (__builtin_convertvector (length, VI), VF);
    return fraction > 0.0f ? 1.0f - fraction : splat (0.0f);
}

// A loop's magnitude curve (Kernels.h) at S = sin^2 (w / 2).
inline VF circleCurve (const LoopCircleCurve& c, VF s)
{
    return c.k * (c.e0 + c.e1 * s) / ((c.n0 + c.n1 * s) * (c.m0 + c.m1 * s));
}

// The highest gain at which every mode of a held loop of delay `length` still decays within the
// curve's circle. The modes are the fundamental at w, the harmonics from about 2 w up, and a low mode
// that the DC blocker's phase lead creates near w = 0; between them no mode crosses the circle.
//  - Harmonics: the loudest point of the curve from 1.5 w to Nyquist.
//  - The low mode sits where the loop's delay D (the length and the loss filter's) matches the
//    blocker's lead, w D = atan((1 - pole) / w) at most, so below w^2 = (1 - pole) / D; the curve rises
//    there, so its value at that bound (or at its peak, if lower) bounds the mode's. D is taken a sample
//    short for the approximations of the blocker near z = 1.
//  - The read's own magnitude is at most 1 and is left out.
inline VF heldGainLimit (const LineTuningShared& shared, VF length, VF w)
{
    const LoopCircleCurve& c = shared.heldCircle;
    VF sinThreeQuarter, unused;
    sinCosF (0.75f * w, sinThreeQuarter, unused);
    const VF harmonicS = sinThreeQuarter * sinThreeQuarter;
    VF harmonic = harmonicS <= c.peakS ? splat (c.peak) : circleCurve (c, harmonicS);
    harmonic = harmonic > c.nyquist ? harmonic : splat (c.nyquist);

    const float dampDelay = shared.damp / (1.0f - shared.damp);
    VF lowS = (1.0f - shared.dcPole) / (4.0f * (length + dampDelay - 1.0f));
    lowS = lowS < c.peakS ? lowS : splat (c.peakS);
    const VF low = circleCurve (c, lowS);

    const VF loudest = harmonic > low ? harmonic : low;
    return exp2F ((length + 1.0f) * c.radiusLog2) / sqrtF (loudest);
}

void tuneLines (const LineTuningShared& shared, LineTunings& lines)
{
    const float sr = shared.sampleRate, damp = shared.damp, pole = shared.dcPole;
    for (int i = 0; i < lines.count; i += floatLanes)
    {
        const VF f = 440.0f * exp2F (load<VF> (lines.cents + i) / 1200.0f);
        const VF period = sr / f;
        const VF w = 2.0f * pif * f / sr;
        VF sinW, cosW, sinHalf, cosHalf;
        sinCosF (w, sinW, cosW);
        sinCosF (0.5f * w, sinHalf, cosHalf);
        const VF cos2W = 1.0f - 2.0f * sinW * sinW;
        const VF sin2W = 2.0f * sinW * cosW;

        // The loss filter's lag and magnitude, and the DC blocker's lead (written without cancellation
        // near w = 0).
        const VF lossLag = atan2F (damp * sinW, 1.0f - damp * cosW);
        const VF lossMagnitude = (1.0f - damp) / sqrtF ((1.0f - damp) * (1.0f - damp) + 4.0f * damp * sinHalf * sinHalf);
        const VF dcLead = atan2F ((1.0f - pole) * sinW, (1.0f + pole) * 2.0f * sinHalf * sinHalf);

        // The period less the filters' net lag, less the read's own delay error: two fixed-point steps,
        // since the error changes little with the length's own fraction.
        const VF untuned = period - (lossLag - dcLead) / w;
        VF length = untuned;
        VF re, im;
        for (int step = 0; step < 2; ++step)
        {
            const VF t = readFraction (length);
            interpolatorResponse (t, cosW, sinW, cos2W, sin2W, re, im);
            length = untuned - (t - atan2F (im, re) / w);
        }
        const VF loopLen = length > 3.0f ? length : splat (3.0f);

        // Gain per trip that decays the fundamental 60 dB in the sustain time: the decay over the
        // period, corrected for what the loss filter, the DC blocker and the read take from the
        // fundamental on every trip. Within the limit that keeps every mode decaying; edge raises it
        // toward 1.025.
        interpolatorResponse (readFraction (loopLen), cosW, sinW, cos2W, sin2W, re, im);
        const VF halfSquare = sinHalf * sinHalf;
        const VF dcMagnitude = 2.0f * absF (sinHalf) / sqrtF ((1.0f - pole) * (1.0f - pole) + 4.0f * pole * halfSquare);
        const VF decayGain = exp2F (period * shared.heldDecayLog2) / (lossMagnitude * dcMagnitude * sqrtF (re * re + im * im));
        const VF heldLimit = heldGainLimit (shared, loopLen, w);
        const VF baseGain = decayGain < heldLimit ? decayGain : heldLimit;
        const VF heldGain = baseGain + (1.025f - baseGain) * shared.edgeShape;

        // Once released, at least as fast as a 0.6 s decay, within its own limit.
        const VF releasedDecay = exp2F (period * shared.releasedDecayLog2) / lossMagnitude;
        VF releasedGain = heldGain < releasedDecay ? heldGain : releasedDecay;
        const VF releasedLimit = exp2F (loopLen * shared.releasedRadiusLog2) / shared.releasedPeak;
        releasedGain = releasedGain < releasedLimit ? releasedGain : releasedLimit;

        store (lines.loopLen + i, loopLen);
        store (lines.baseGain + i, baseGain);
        store (lines.loopGain + i, load<VI> (lines.released + i) != 0 ? releasedGain : heldGain);
    }
}

// ---- Voices' output stage -------------------------------------------------------------------------

void voiceOutputs (VoiceOutputs& v, float* outL, float* outR)
{
    constexpr int lanes = VoiceOutputs::lanes;
    constexpr int vectors = lanes / floatLanes;
    VF dcIn[vectors], dcOut[vectors], ic1[vectors], ic2[vectors], a1[vectors], a2[vectors], a3[vectors];
    for (int j = 0; j < vectors; ++j)
    {
        dcIn[j] = load<VF> (v.dcIn + j * floatLanes);
        dcOut[j] = load<VF> (v.dcOut + j * floatLanes);
        ic1[j] = load<VF> (v.ic1 + j * floatLanes);
        ic2[j] = load<VF> (v.ic2 + j * floatLanes);
        a1[j] = load<VF> (v.a1 + j * floatLanes);
        a2[j] = load<VF> (v.a2 + j * floatLanes);
        a3[j] = load<VF> (v.a3 + j * floatLanes);
    }
    const int used = 2 * v.count;
    for (int i = 0; i < v.len; ++i)
    {
        float out[lanes];
        for (int j = 0; j < vectors; ++j)
        {
            // The DC blocker, then the trapezoidal state-variable low-pass.
            const VF x = load<VF> (v.in[i] + j * floatLanes);
            const VF y = x - dcIn[j] + 0.9995f * dcOut[j];
            dcIn[j] = x;
            dcOut[j] = y;
            const VF d = y - ic2[j];
            const VF band = a1[j] * ic1[j] + a2[j] * d;
            const VF low = ic2[j] + a2[j] * ic1[j] + a3[j] * d;
            ic1[j] = 2.0f * band - ic1[j];
            ic2[j] = 2.0f * low - ic2[j];
            store (out + j * floatLanes, load<VF> (v.gain[i] + j * floatLanes) * low);
        }
        float left = outL[i], right = outR[i];
        for (int lane = 0; lane < used; lane += 2)
        {
            left += out[lane];
            right += out[lane + 1];
        }
        outL[i] = left;
        outR[i] = right;
    }
    for (int j = 0; j < vectors; ++j)
    {
        store (v.dcIn + j * floatLanes, dcIn[j]);
        store (v.dcOut + j * floatLanes, dcOut[j]);
        store (v.ic1 + j * floatLanes, ic1[j]);
        store (v.ic2 + j * floatLanes, ic2[j]);
    }
}

// ---- Envelopes ------------------------------------------------------------------------------------

// Every lane runs each stage's step and keeps the one its stage asks for; a finished attack or release
// moves the lane on to its next stage for the following sample.
void envelopes (EnvelopeLanes& e)
{
    constexpr int lanes = EnvelopeLanes::lanes;
    constexpr int vectors = (lanes + floatLanes - 1) / floatLanes;
    constexpr int padded = vectors * floatLanes;
    // Working copies padded to whole vectors; the padding lanes idle.
    float amp[padded] {}, inc[padded] {}, decay[padded] {}, release[padded] {}, sustain[padded] {};
    int32_t stage[padded] {}, step[padded] {};
    std::memcpy (amp, e.amp, sizeof e.amp);
    std::memcpy (inc, e.attackInc, sizeof e.attackInc);
    std::memcpy (decay, e.decayCoef, sizeof e.decayCoef);
    std::memcpy (release, e.releaseCoef, sizeof e.releaseCoef);
    std::memcpy (sustain, e.sustain, sizeof e.sustain);
    std::memcpy (stage, e.stage, sizeof e.stage);
    std::memcpy (step, e.attackStep, sizeof e.attackStep);

    VF a[vectors], ai[vectors], dc[vectors], rc[vectors], su[vectors];
    VI st[vectors], n[vectors];
    for (int j = 0; j < vectors; ++j)
    {
        const int at = j * floatLanes;
        a[j] = load<VF> (amp + at);
        st[j] = load<VI> (stage + at);
        n[j] = load<VI> (step + at);
        ai[j] = load<VF> (inc + at);
        dc[j] = load<VF> (decay + at);
        rc[j] = load<VF> (release + at);
        su[j] = load<VF> (sustain + at);
    }
    // Mostly every envelope is holding (decay or sustain) or idle, and no stage ends within the block.
    bool holding = true;
    for (int lane = 0; lane < lanes; ++lane)
        holding = holding && (stage[lane] == 0 || stage[lane] == 2);
    if (holding)
    {
        for (int i = 0; i < e.len; ++i)
        {
            float out[padded];
            for (int j = 0; j < vectors; ++j)
            {
                a[j] = st[j] == 2 ? envelopeDecay (a[j], su[j], dc[j]) : a[j];
                store (out + j * floatLanes, a[j]);
            }
            std::memcpy (e.out[i], out, sizeof e.out[i]);
        }
    }
    else
    {
        for (int i = 0; i < e.len; ++i)
        {
            float out[padded];
            for (int j = 0; j < vectors; ++j)
            {
                const VI attacking = st[j] == 1, decaying = st[j] == 2, releasing = st[j] == 3;
                n[j] -= attacking; // a true comparison is -1
                VF attack = envelopeAttack (__builtin_convertvector (n[j], VF), ai[j]);
                const VI attackEnds = attacking & (attack >= envelopeAttackEnd);
                attack = attackEnds ? splat (envelopeAttackEnd) : attack;
                VF released = envelopeRelease (a[j], rc[j]);
                const VI releaseEnds = releasing & (released < envelopeReleaseFloor);
                released = releaseEnds ? splat (0.0f) : released;
                a[j] = attacking ? attack : (decaying ? envelopeDecay (a[j], su[j], dc[j]) : (releasing ? released : a[j]));
                st[j] = attackEnds ? VI {} + 2 : (releaseEnds ? VI {} : st[j]);
                store (out + j * floatLanes, a[j]);
            }
            std::memcpy (e.out[i], out, sizeof e.out[i]);
        }
    }
    for (int j = 0; j < vectors; ++j)
    {
        const int at = j * floatLanes;
        store (amp + at, a[j]);
        store (stage + at, st[j]);
        store (step + at, n[j]);
    }
    std::memcpy (e.amp, amp, sizeof e.amp);
    std::memcpy (e.stage, stage, sizeof e.stage);
    std::memcpy (e.attackStep, step, sizeof e.attackStep);
}

// ---- Exciters -------------------------------------------------------------------------------------

void exciters (ExciterLanes& x)
{
    for (int at = 0; at < x.used; at += floatLanes)
    {
        VF pink0 = load<VF> (x.pink[0] + at), pink1 = load<VF> (x.pink[1] + at), pink2 = load<VF> (x.pink[2] + at);
        VF d0 = load<VF> (x.dethump[0] + at), d1 = load<VF> (x.dethump[1] + at);
        VF d2 = load<VF> (x.dethump[2] + at), d3 = load<VF> (x.dethump[3] + at);
        const VF bow = load<VF> (x.bowLevel + at), level = load<VF> (x.partialLevel + at);
        const VF breathLevel = 0.2f * load<VF> (x.noise + at), c = load<VF> (x.dethumpCoef + at);
        for (int i = 0; i < x.len; ++i)
        {
            // Pink breath: white noise through three one-poles, plus some of it straight.
            const VF wn = load<VF> (x.whiteNoise[i] + at);
            pink0 = 0.99765f * pink0 + 0.0990460f * wn;
            pink1 = 0.963f * pink1 + 0.2965164f * wn;
            pink2 = 0.57f * pink2 + 1.0526913f * wn;
            const VF breath = pink0 + pink1 + pink2 + 0.1848f * wn;

            const VF in = (load<VF> (x.strike[i] + at) + bow) * (load<VF> (x.partials[i] + at) * level + breathLevel * breath);
            d0 = (d0 + in - d1) * c;
            d1 = in;
            d2 = (d2 + d0 - d3) * c;
            d3 = d0;
            store (x.out[i] + at, d2);
        }
        store (x.pink[0] + at, pink0);
        store (x.pink[1] + at, pink1);
        store (x.pink[2] + at, pink2);
        store (x.dethump[0] + at, d0);
        store (x.dethump[1] + at, d1);
        store (x.dethump[2] + at, d2);
        store (x.dethump[3] + at, d3);
    }
}

constexpr Kernels table()
{
    return { &softplusTail, &saturatorIntegrals, &phasorSteps, &sumPartials, &catmullRomRun, &sines, &tuneLines, &voiceOutputs, &lineBlock, &envelopes, &exciters };
}
} // namespace
