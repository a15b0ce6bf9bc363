/*
 * Tests how a note's partials are computed: the pitch they are built on, and the amplitude and
 * frequency of each one. The first two tests cover the key curve and the blend of free and keyed
 * pitch. The others call build, which runs buildPartials on marked arrays and returns them with
 * the reported count. Most change one or two parameters from the defaults and look at which
 * partials are silent or how their levels relate.
 */
#include "VoiceTestSupport.h"

#include "engine/voice/PartialBank.h"

#include <gtest/gtest.h>

namespace
{
using namespace VoiceTest;
namespace Row = Lro::Row;

struct Bank
{
    float amps[32];
    float freqs[32];
    int count;
};

// Both arrays are filled with -7 first, so an element that buildPartials leaves unwritten cannot
// pass for a zero. The defaults keep partial 32 at 3200 Hz, far below half the sample rate.
Bank build (const Params& params, const Lro::ShapeData& shape, float f0 = 100.0f, float morph = 0.0f,
            float sampleRate = 48000.0f)
{
    Bank bank {};
    std::fill (std::begin (bank.amps), std::end (bank.amps), -7.0f);
    std::fill (std::begin (bank.freqs), std::end (bank.freqs), -7.0f);
    bank.count = Lro::buildPartials (params.data(), shape, bank.amps, bank.freqs, f0, morph, sampleRate);
    return bank;
}

// The count is a float, as parameters are, so that rounding can be tested with values such as 6.5.
Params withPartials (float count)
{
    Params p = defaultParams();
    p[Row::partials] = count;
    return p;
}

// Sums all 32 slots and not just the reported count, so a stray value in an unused slot would show
// as well.
float energy (const Bank& bank)
{
    float sum = 0.0f;
    for (float a : bank.amps)
        sum += a * a;
    return sum;
}

TEST (PartialCurve, KeyPositionAndLookup)
{
    // Keys 21 to 108 span the curve from -5 to 5, which makes x = (key - 64.5) / 8.7. Keys outside
    // stay at the ends.
    EXPECT_FLOAT_EQ (Lro::keyToCurveX (21), -5.0f);
    EXPECT_FLOAT_EQ (Lro::keyToCurveX (108), 5.0f);
    EXPECT_FLOAT_EQ (Lro::keyToCurveX (0), -5.0f);
    EXPECT_FLOAT_EQ (Lro::keyToCurveX (127), 5.0f);
    EXPECT_NEAR (Lro::keyToCurveX (69), 4.5f / 8.7f, 1e-6f);

    auto shape = defaultShape();
    // Point k lies at x = k - 5 and now has height k * k. Lookups beyond the ends must return the
    // outermost heights, 0 and 100.
    for (int k = 0; k < Lro::curvePoints; ++k)
        shape.curveF[2 * k + 1] = (float) (k * k);
    EXPECT_FLOAT_EQ (Lro::curveValue (shape.curveF, -9.0f), 0.0f);
    EXPECT_FLOAT_EQ (Lro::curveValue (shape.curveF, 9.0f), 100.0f);
    EXPECT_FLOAT_EQ (Lro::curveValue (shape.curveF, -3.5f), 2.5f); // half-way between 1 and 4

    // Coincident breakpoints stay finite: the first one at or beyond x decides.
    shape.curveF[4] = shape.curveF[2];
    // Points 1 and 2 now share x = -4, a segment of no width. Only finiteness is required.
    EXPECT_TRUE (std::isfinite (Lro::curveValue (shape.curveF, -4.0f)));
}

TEST (PartialPitch, TrackAndLockBlendTheFreeAndKeyedPitch)
{
    auto shape = defaultShape();
    // Element 13 is the height of point 6, at x = 1. Key 70 lies at about x = 0.63, so the curve
    // adds to the free pitch and its absence from the keyed pitch can be seen.
    shape.curveOT[13] = 3.0f;
    Params p = defaultParams();
    p[Row::detune] = 100.0f;
    p[Row::velPitch] = 1.0f;

    // Fully tracked, only the given 300 Hz and the detune count: 100 cents are 1/12 octave, about
    // 317.8 Hz. Curve, velocity and free pitch must have no effect.
    p[Row::track] = 1.0f;
    EXPECT_NEAR (Lro::overtonePitch (p.data(), shape, 70, 300.0f, 0.7f, 0.0f), 300.0f * std::exp2 (1.0f / 12.0f), 1e-3f);

    p[Row::track] = 0.0f;
    const float freeHz = 440.0f * std::exp2 (p[Row::otPitch] + p[Row::curveDepth] * Lro::curveValue (shape.curveOT, Lro::keyToCurveX (70)) + 0.7f - 5.0f);
    EXPECT_NEAR (Lro::overtonePitch (p.data(), shape, 70, 300.0f, 0.7f, 0.0f), freeHz, freeHz * 1e-5f);
    // The keyed frequency changes from 300 to 999 Hz and the result must not, as nothing is
    // tracked.
    EXPECT_NEAR (Lro::overtonePitch (p.data(), shape, 70, 999.0f, 0.7f, 0.0f), freeHz, freeHz * 1e-5f);
    // The last argument at 1 gives the keyed pitch even though track is 0.
    EXPECT_NEAR (Lro::overtonePitch (p.data(), shape, 70, 300.0f, 0.7f, 1.0f), 300.0f * std::exp2 (1.0f / 12.0f), 1e-3f);

    p[Row::track] = 0.5f; // half-way in pitch, not in Hz
    // Half-way in pitch is the geometric mean of the two frequencies, hence the square root of
    // their product below.
    const float keyed = 300.0f * std::exp2 (1.0f / 12.0f);
    EXPECT_NEAR (Lro::overtonePitch (p.data(), shape, 70, 300.0f, 0.7f, 0.0f), std::sqrt (keyed * freeHz), 1e-2f);
}

TEST (PartialBank, CountRoundsAndClamps)
{
    const auto shape = defaultShape();
    // 0.4 rounds to 0 and is raised to the minimum of 1; 32.4 rounds to 32; 6.5 rounds up to 7.
    EXPECT_EQ (build (withPartials (0.4f), shape).count, 1);
    EXPECT_EQ (build (withPartials (32.4f), shape).count, 32);
    EXPECT_EQ (build (withPartials (6.5f), shape).count, 7);

    const Bank bank = build (withPartials (6.0f), shape);
    // Unused slots must be written as zeros and not left at the marker.
    for (int n = 6; n < 32; ++n)
        EXPECT_EQ (bank.amps[n] + bank.freqs[n], 0.0f);
    // The amplitudes are normalised so that their squares sum to 1.
    EXPECT_NEAR (energy (bank), 1.0f, 1e-5f);
}

TEST (PartialBank, PartialsAboveTheBandAreSilentButReported)
{
    // Half of 8000 Hz is 4000 Hz. Partial 3 at 3000 Hz still sounds; partial 4 lies exactly on
    // that limit and must be silent already, yet keeps its frequency.
    const Bank bank = build (withPartials (8.0f), defaultShape(), 1000.0f, 0.0f, 8000.0f);
    EXPECT_EQ (bank.count, 8);
    for (int n = 4; n <= 8; ++n)
    {
        EXPECT_EQ (bank.amps[n - 1], 0.0f);
        EXPECT_FLOAT_EQ (bank.freqs[n - 1], 1000.0f * (float) n);
    }
    EXPECT_GT (bank.amps[2], 0.0f);
}

TEST (PartialBank, SilentSetsGiveZerosNeverNaN)
{
    Lro::ShapeData silent = defaultShape();
    std::fill (std::begin (silent.barsA), std::end (silent.barsA), 0.0f);
    // With no energy at all, normalising would divide zero by zero. The comparison with 0 also
    // fails for not-a-number.
    const Bank bank = build (withPartials (32.0f), silent);
    for (float a : bank.amps)
        EXPECT_EQ (a, 0.0f);

    // Morph 0 plays spectrum A (silent here), morph 1 plays B.
    EXPECT_GT (build (withPartials (8.0f), silent, 100.0f, 1.0f).amps[0], 0.0f);
}

struct SetCase
{
    int set;
    std::vector<int> kept; // 1-based partials kept among 1..32
};

// GoogleTest finds this function through the type's namespace and uses it to print the parameter
// in place of raw bytes.
void PrintTo (const SetCase& c, std::ostream* os) { *os << "set " << c.set; }

class PartialSets : public ::testing::TestWithParam<SetCase>
{
};

TEST_P (PartialSets, KeepExactlyTheirPartials)
{
    const SetCase c = GetParam();
    Params p = withPartials (32.0f);
    p[Row::sieve] = (float) c.set;
    // At 20 Hz partial 32 lies at 640 Hz, so the band limit silences nothing and a missing partial
    // can only come from the set.
    const Bank bank = build (p, defaultShape(), 20.0f);
    for (int n = 1; n <= 32; ++n)
    {
        const bool kept = std::find (c.kept.begin(), c.kept.end(), n) != c.kept.end();
        EXPECT_EQ (bank.amps[n - 1] > 0.0f, kept) << "set " << c.set << " partial " << n;
    }
}

// Counts on from first, so everyN (1, 3) gives 1, 4, 7 and so on up to 31, not the multiples of 3.
std::vector<int> everyN (int first, int step)
{
    std::vector<int> v;
    for (int n = first; n <= 32; n += step)
        v.push_back (n);
    return v;
}

// Set 3 is the powers of two and three times the powers of two. Set 4 keeps partial 1 besides the
// primes. Set 9 does not exist and must keep everything.
INSTANTIATE_TEST_SUITE_P (
    AllSets, PartialSets,
    ::testing::Values (SetCase { 0, everyN (1, 1) }, SetCase { 1, everyN (1, 2) }, SetCase { 2, everyN (1, 3) },
                       SetCase { 3, { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32 } },
                       SetCase { 4, { 1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31 } },
                       // The table's default seed, 7.
                       SetCase { 5, { 1, 5, 7, 10, 12, 20, 22, 23, 27, 28, 29, 30, 31 } },
                       SetCase { 9, everyN (1, 1) }));

TEST (PartialBank, RandomSetIsStableAndKeepsTheFundamental)
{
    Params p = withPartials (32.0f);
    p[Row::sieve] = 5.0f;
    for (int seed : { 1, 7, 42, 99 })
    {
        p[Row::seed] = (float) seed;
        // Two builds with the same seed must agree exactly, so a random set does not change from
        // one build to the next.
        const Bank first = build (p, defaultShape(), 20.0f);
        const Bank again = build (p, defaultShape(), 20.0f);
        EXPECT_GT (first.amps[0], 0.0f);
        for (int n = 0; n < 32; ++n)
            EXPECT_EQ (first.amps[n], again.amps[n]);
    }
}

TEST (PartialBank, ShapingRules)
{
    const auto shape = defaultShape();

    Params oddOff = withPartials (8.0f);
    // At 1 the odd partials vanish except the fundamental, which must survive; at -1 the even ones
    // vanish.
    oddOff[Row::oddEven] = 1.0f;
    Bank bank = build (oddOff, shape);
    EXPECT_GT (bank.amps[0], 0.0f);
    for (int n : { 3, 5, 7 })
        EXPECT_EQ (bank.amps[n - 1], 0.0f);

    Params evenOff = withPartials (8.0f);
    evenOff[Row::oddEven] = -1.0f;
    bank = build (evenOff, shape);
    for (int n : { 2, 4, 6, 8 })
        EXPECT_EQ (bank.amps[n - 1], 0.0f);

    Params pluck = withPartials (8.0f);
    // A string plucked at its middle has no even partials, as each of them has a node there. A
    // tiny residue is allowed in place of an exact zero.
    pluck[Row::pluck] = 0.5f;
    bank = build (pluck, shape);
    for (int n : { 2, 4, 6, 8 })
        EXPECT_LT (std::abs (bank.amps[n - 1]), 1e-6f);

    Params noPluck = withPartials (8.0f);
    noPluck[Row::pluck] = 0.001f; // at or below 0.001 the pluck is off
    const Bank plain = build (withPartials (8.0f), shape);
    bank = build (noPluck, shape);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ (bank.amps[n], plain.amps[n]);

    Params bright = withPartials (8.0f);
    // Partial 8 is three octaves up: its bar of 1/8 is about -18.06 dB and the tilt adds 18 dB,
    // which leaves a ratio of about 0.993.
    bright[Row::tilt] = 6.0f; // +6 dB per octave undoes the 1/n bars
    bank = build (bright, shape);
    EXPECT_NEAR (bank.amps[7] / bank.amps[0], 1.0f, 0.01f);
}

TEST (PartialBank, TheFormantsCentreWidthAndBoostShowInTheAmplitudes)
{
    // Flat bars, so that what remains between the partials is the formant's Gaussian bump in dB over
    // log-frequency: partial n at 100 n Hz, centre 800 Hz (partial 8).
    Lro::ShapeData flat = defaultShape();
    std::fill (std::begin (flat.barsA), std::end (flat.barsA), 1.0f);
    Params p = withPartials (32.0f);

    for (const auto& [boost, width] : { std::pair { 12.0f, 1.0f }, std::pair { 24.0f, 0.5f }, std::pair { 6.0f, 2.0f } })
    {
        p[Row::fFreq] = 800.0f;
        p[Row::fGain] = boost;
        p[Row::fWidth] = width;
        const Bank bank = build (p, flat);
        // Levels are taken relative to partial 8, so the common factor from normalising cancels
        // out.
        const auto dbAt = [&] (int n) { return 20.0f * std::log10 (bank.amps[n - 1] / bank.amps[8 - 1]); };
        const auto expected = [&] (int n)
        {
            // Distance from the centre in units of the width. For partial 4 with a boost of 12 and
            // a width of 1 this is -1, and the level is 12 * (exp(-0.5) - 1), about -4.7 dB.
            const float octaves = std::log2 ((float) n / 8.0f) / width;
            return boost * (std::exp (-0.5f * octaves * octaves) - 1.0f);
        };

        for (int n : { 1, 2, 4, 6, 12, 16, 32 })
            EXPECT_NEAR (dbAt (n), expected (n), 0.01f) << "boost " << boost << " width " << width << " partial " << n;

        // One octave either side of the centre lies equally far down.
        EXPECT_NEAR (dbAt (4), dbAt (16), 0.01f);
        for (int n = 1; n <= 32; ++n)
            EXPECT_LE (bank.amps[n - 1], bank.amps[8 - 1]) << n;
    }

    p[Row::fGain] = 0.01f; // at or below 0.01 dB the formant is off
    const Bank off = build (p, flat);
    for (int n = 1; n <= 32; ++n)
        EXPECT_FLOAT_EQ (off.amps[n - 1], off.amps[0]) << n;
}

TEST (PartialBank, FormantWidthZeroStaysFinite)
{
    Params p = withPartials (32.0f);
    p[Row::fGain] = 24.0f;
    // On the centre the distance is 0, so dividing it by a width of 0 would give not-a-number,
    // which normalising would then spread to the other partials.
    p[Row::fFreq] = 200.0f; // partial 2 sits exactly on the centre
    for (float width : { 0.0f, 1e-9f, 0.2f })
    {
        p[Row::fWidth] = width;
        const Bank bank = build (p, defaultShape());
        for (float a : bank.amps)
            EXPECT_TRUE (std::isfinite (a)) << "width " << width;
        EXPECT_NEAR (energy (bank), 1.0f, 1e-4f);
    }
}

} // namespace
