/*
 * Feeds arrays to each vectorised kernel and compares the results with a plain scalar evaluation
 * of the same formula, in long double for the double kernels and in double for the ring reader and
 * the sines. The fixture takes an instruction set as its parameter, skips it where the processor
 * lacks it, and hands the tests that level's kernel table. Random inputs use fixed seeds, so a
 * failure repeats from run to run.
 */
#include "engine/simd/Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// The voices' and effects' kernels against references computed in extended precision, at every
// instruction set this processor runs.

namespace
{

class VoiceKernels : public ::testing::TestWithParam<Lro::SimdLevel>
{
protected:
    void SetUp() override
    {
        // Selecting the level serves as the probe: a false result skips the test before its body
        // runs.
        if (! Lro::useSimdLevel (GetParam()))
            GTEST_SKIP() << "this processor has no " << Lro::simdLevelName (GetParam());
        // The startup level can go back at once, because the tests fetch their kernels by level
        // through k() and not through the current selection.
        Lro::useSimdLevel (Lro::startupSimdLevel());
    }
    const Lro::Kernels& k() const { return Lro::kernelsFor (GetParam()); }
};

long double relativeError (long double got, long double want)
{
    return want == 0.0L ? std::fabs (got) : std::fabs ((got - want) / want);
}

constexpr double ulp = 2.220446049250313e-16; // 2^-52

TEST_P (VoiceKernels, SoftplusTailWithinTwoUlp)
{
    // The table of the saturator's inputs |drive v + bite| the loop meets, from rest to a runaway.
    std::vector<double> u { 0.0, 1e-8, 1e-4, 0.5, 1.0, 9.0, 18.5, 40.0, 351.0, 400.0, 1.0e4 };
    // Squaring crowds the points towards rest: the first step is 1e-7, the last about 0.004.
    for (int i = 0; i <= 20000; ++i)
        u.push_back (40.0 * std::pow ((double) i / 20000.0, 2.0));
    std::vector<double> out (u.size());
    k().softplusTail (u.data(), out.data(), (int) u.size());
    long double worst = 0.0L;
    for (size_t i = 0; i < u.size(); ++i)
    {
        // log1pl keeps the tail's digits: at u = 40 the exponential is about 1.8e-35, which would
        // vanish if added to 1 first.
        const long double want = log1pl (expl (-2.0L * (long double) u[i]));
        // Below 1e-300 the error is absolute in units of 1e-300. At u = 400 the true value, about
        // 1e-347, is under the smallest double, so even a correct 0 would have a relative error of
        // 1.
        const long double error = want < 1.0e-300L ? std::fabs ((long double) out[i] - want) / 1.0e-300L : relativeError (out[i], want);
        worst = std::max (worst, error);
        ASSERT_LE (error, 2.0 * ulp) << "u = " << u[i];
    }
    RecordProperty ("worstUlp", std::to_string ((double) (worst / ulp)));
}

TEST_P (VoiceKernels, SaturatorIntegralsMatchTheirFormula)
{
    std::mt19937 rng (7);
    // Loud inputs, and quiet ones, |drive v + bite| <= 1/2, whose whole vectors take the polynomial.
    for (const bool quiet : { false, true })
    for (const Lro::SaturatorShape shape : { Lro::SaturatorShape { 0.3, 0.0, 0.0, 1.0 / 0.3 },
                                             Lro::SaturatorShape { 6.3, 0.8, std::tanh (0.8), 1.0 / ((1.0 - std::tanh (0.8) * std::tanh (0.8)) * 6.3) } })
    {
        std::uniform_real_distribution<double> value (-3.0, 3.0);
        // 37 is no multiple of 2, 4 or 8, so a remainder is left after the whole vectors.
        std::vector<double> v (37), f (37);
        for (auto& x : v)
            x = quiet ? (value (rng) / 6.0 - shape.bite) / shape.drive : value (rng);
        // Rest, and a hair from it: zero input, or the input where drive v + bite is zero.
        v[3] = quiet ? -shape.bite / shape.drive : 0.0;
        v[4] = v[3] + 1.0e-9;
        k().saturatorIntegrals (v.data(), f.data(), (int) v.size(), shape);
        for (size_t i = 0; i < v.size(); ++i)
        {
            const long double x = v[i];
            const long double a = std::fabs (shape.drive * x + shape.bite);
            // This is the integral of (tanh (drive x + bite) - tb) satNorm - x, the curve's
            // departure from a straight line. It uses ln cosh a = a + ln (1 + e^-2a) - ln 2, which
            // is even, so a may be the absolute value.
            const long double want = ((a + log1pl (expl (-2.0L * a)) - logl (2.0L)) / shape.drive - shape.tb * x) * shape.satNorm - 0.5L * x * x;
            // The terms cancel near the rest point; the error is relative to the largest of them.
            const long double scale = std::max ({ 1.0L, std::fabs (a / shape.drive * shape.satNorm), 0.5L * x * x });
            EXPECT_LE (std::fabs (f[i] - want) / scale, 8.0 * ulp) << "v = " << v[i];
        }
    }
}

TEST_P (VoiceKernels, PhasorStepsWithinOneUlpOfCosAndSin)
{
    std::vector<float> hz;
    for (int i = 0; i < 2000; ++i)
        hz.push_back (5.0f + 21600.0f * (float) i / 1999.0f);
    hz.push_back (90000.0f); // a silent partial far above the band stays finite
    const double scale = 2.0 * 3.14159265358979323846 / 48000.0;
    for (size_t begin = 0; begin < hz.size(); begin += 32)
    {
        const int n = (int) std::min<size_t> (32, hz.size() - begin);
        double c[32], s[32];
        k().phasorSteps (hz.data() + begin, scale, c, s, n);
        for (int i = 0; i < n; ++i)
        {
            // The angle is rounded to double before the reference uses it. At 90000 Hz it is about
            // 11.78, where that rounding alone can reach 2^-50, four times the tolerance.
            const long double theta = (long double) ((double) hz[begin + (size_t) i] * scale);
            EXPECT_LE (std::fabs (c[i] - cosl (theta)), ulp) << hz[begin + (size_t) i] << " Hz";
            EXPECT_LE (std::fabs (s[i] - sinl (theta)), ulp) << hz[begin + (size_t) i] << " Hz";
        }
    }
}

TEST_P (VoiceKernels, PartialSumsTurnThePhasors)
{
    for (int count : { 1, 6, 13, 32 })
    {
        double re[32], im[32], c[32], s[32], sums[32] {};
        float amp[32];
        long double lre[32], lim[32];
        for (int n = 0; n < 32; ++n)
        {
            const double theta = 0.01 + 0.09 * n;
            c[n] = std::cos (theta);
            s[n] = std::sin (theta);
            re[n] = lre[n] = std::cos (0.3 * n);
            im[n] = lim[n] = std::sin (0.3 * n);
            amp[n] = n < count ? 1.0f / (float) (n + 1) : 0.0f;
        }
        k().sumPartials (re, im, c, s, amp, count, 29, sums);
        for (int i = 0; i < 29; ++i)
        {
            long double want = 0.0L;
            for (int n = 0; n < count; ++n)
            {
                // The old real part is kept because the imaginary update below needs it from
                // before the turn.
                const long double r = lre[n];
                lre[n] = r * c[n] - lim[n] * s[n];
                lim[n] = lim[n] * c[n] + r * s[n];
                // The sum follows the turn, so sample 0 is already one step on: with count 1 it is
                // sin (0.01), not sin (0).
                want += (long double) amp[n] * lim[n];
            }
            EXPECT_NEAR (sums[i], (double) want, 64.0 * ulp) << "count " << count << " sample " << i;
        }
        for (int n = 0; n < 32; ++n)
        {
            const double unturned = std::sin (0.3 * n);
            if (n >= count)
            {
                // The amplitudes beyond the count are zero, so the sums could not reveal a phasor
                // turned by mistake; only its state can.
                EXPECT_EQ (im[n], unturned) << "phasors beyond the count keep their state";
            }
        }
    }
}

TEST_P (VoiceKernels, CatmullRomRunMatchesTheInterpolationFormula)
{
    std::vector<float> ring (32768);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    for (auto& x : ring)
        x = sample (rng);
    struct Run { int32_t writePos; float start, increment; int len; };
    for (const Run r : { Run { 40000, 100.0f, 0.0f, 32 }, Run { 32770, 57.25f, 0.013f, 32 }, Run { 5, 3.5f, -0.001f, 29 },
                         Run { 1000, 30000.75f, 0.5f, 7 }, Run { 65535, 3.0f, 0.0f, 1 } })
    {
        float out[32];
        k().catmullRomRun (ring.data(), r.writePos, r.start, r.increment, r.len, out);
        for (int i = 0; i < r.len; ++i)
        {
            // The delay is worked out in float, then subtracted in double from a write position
            // that advances one sample per output.
            const double p = (double) (r.writePos + i) - (double) (r.start + (float) i * r.increment);
            // Floor, not truncation, keeps t in [0, 1) for negative positions: -29000.75 gives q =
            // -29001 and t = 0.25.
            const double q = std::floor (p);
            const double t = p - q;
            // The mask wraps negative indices too, as the ring length is a power of two: -29001
            // reads element 3767.
            auto at = [&] (double index) { return (double) ring[(size_t) ((int64_t) index & 32767)]; };
            const double x0 = at (q - 1), x1 = at (q), x2 = at (q + 1), x3 = at (q + 2);
            // At t = 0 this yields x1 and at t = 1 it yields x2, so neighbouring segments join.
            const double want = ((x0 - 2.5 * x1 + 2.0 * x2 - 0.5 * x3 + (1.5 * (x1 - x2) + 0.5 * (x3 - x0)) * t) * t + 0.5 * (x2 - x0)) * t + x1;
            EXPECT_NEAR (out[i], want, 2.0e-5) << "sample " << i << " of the run at " << r.writePos;
        }
    }
}

TEST_P (VoiceKernels, SinesWithinThreeUlpOverTheChorusRange)
{
    std::vector<float> x;
    for (int i = 0; i <= 40000; ++i)
        x.push_back (-1.0f + 16.0f * (float) i / 40000.0f);
    std::vector<float> out (x.size());
    k().sines (x.data(), out.data(), (int) x.size());
    // The bound is absolute, in units of 2^-24, the float spacing just below 1, so it does not
    // tighten near the sine's zeros.
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (out[i], std::sin ((double) x[i]), 3.0 * 5.96e-8) << "x = " << x[i];
}

// Each level becomes its own named instance, so one the processor lacks shows up as skipped.
INSTANTIATE_TEST_SUITE_P (Levels, VoiceKernels, ::testing::ValuesIn (Lro::allSimdLevels),
                          [] (const testing::TestParamInfo<Lro::SimdLevel>& info) { return std::string (Lro::simdLevelName (info.param)); });

} // namespace
