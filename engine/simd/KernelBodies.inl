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

#include "engine/voice/LoopFormulas.inl"

inline VD splat (double x) { return VD {} + x; }
inline VF splat (float x) { return VF {} + x; }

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

// e^x for x <= 0; below -708 (where e^x is subnormal) it gives 0.
inline VD expNonPositive (VD wanted)
{
    const VL tiny = wanted < -708.0;
    const VD x = tiny ? splat (-708.0) : wanted;
    const VD shifted = x * (1.0 / ln2Hi) + roundShifter;
    const VD n = shifted - roundShifter;
    VD r = x - n * ln2Hi;
    r = r - n * ln2Lo;
    VD p = splat (1.0 / 6227020800.0); // 1/13!
    constexpr double inverseFactorials[] = { 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                             1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0, 1.0 / 120.0, 1.0 / 24.0,
                                             1.0 / 6.0, 0.5, 1.0, 1.0 };
    for (double c : inverseFactorials)
        p = p * r + c;
    const VL exponent = (bits<VL> (shifted) - bits<VL> (splat (roundShifter)) + 1023) << 52;
    return tiny ? splat (0.0) : p * bits<VD> (exponent);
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

void saturatorIntegrals (const double* v, double* integral, int n, const SaturatorShape& shape)
{
    constexpr double ln2 = 0.69314718055994530942;
    const double drive = shape.drive, bite = shape.bite, tb = shape.tb, satNorm = shape.satNorm;
    forVectors<doubleLanes> (v, integral, n, [=] (const double* in, double* o) {
        const VD x = load<VD> (in);
        const VD a = x * drive + bite;
        const VD u = a < 0.0 ? -a : a;
        // log cosh (a) = |a| + log1p(e^-2|a|) - ln 2, written so that it cannot overflow.
        store (o, ((u + softplusTailV (u) - ln2) / drive - tb * x) * satNorm - 0.5 * x * x);
    });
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
    for (int i = 0; i < len; ++i)
    {
        VD total {};
        for (int v = 0; v < vectors; ++v)
        {
            const int at = v * doubleLanes;
            const VD x = load<VD> (r + at), y = load<VD> (m + at);
            const VD cv = load<VD> (cs + at), sv = load<VD> (sn + at);
            const VD ny = y * cv + x * sv;
            store (r + at, x * cv - y * sv);
            store (m + at, ny);
            total += load<VD> (a + at) * ny;
        }
        double lanes[doubleLanes];
        store (lanes, total);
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

inline bool allLanes (VI mask)
{
    int32_t lanes[floatLanes];
    store (lanes, mask);
    int32_t all = -1;
    for (int32_t lane : lanes)
        all &= lane;
    return all != 0;
}

void catmullRomRun (const float* ring, int32_t writePos, float start, float increment, int len, float* out)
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
        if (first + floatLanes + 3 <= ringMask + 1 && allLanes (q == offset + q[0]))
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
        float lanes[floatLanes];
        store (lanes, catmullRom (x0, x1, x2, x3, t));
        const int m = len - i < floatLanes ? len - i : floatLanes;
        std::memcpy (out + i, lanes, sizeof (float) * (size_t) m);
    }
}

void sines (const float* x, float* out, int n)
{
    constexpr float halfPi1 = 0x1.92p+0f, halfPi2 = 0x1.fb5444p-12f, halfPi3 = 0x1.68c234p-39f; // pi/2 in three parts
    constexpr float shifter = 0x1.8p23f;
    forVectors<floatLanes> (x, out, n, [] (const float* in, float* o) {
        const VF v = load<VF> (in);
        const VF shifted = v * (float) (2.0 / 3.14159265358979323846) + shifter;
        const VF k = shifted - shifter;
        const VF r = ((v - k * halfPi1) - k * halfPi2) - k * halfPi3;
        const VF z = r * r;
        const VF sinR = r + r * z * (-1.0f / 6.0f + z * (1.0f / 120.0f + z * (-1.0f / 5040.0f + z * (1.0f / 362880.0f))));
        const VF cosR = 1.0f - z * (0.5f - z * (1.0f / 24.0f - z * (1.0f / 720.0f - z * (1.0f / 40320.0f - z * (1.0f / 3628800.0f)))));
        const VI quadrant = bits<VI> (shifted) - bits<VI> (splat (shifter));
        const VF value = ((quadrant & 1) != 0) ? cosR : sinR;
        store (o, ((quadrant & 2) != 0) ? -value : value);
    });
}

constexpr Kernels table()
{
    return { &softplusTail, &saturatorIntegrals, &phasorSteps, &sumPartials, &catmullRomRun, &sines };
}
} // namespace
