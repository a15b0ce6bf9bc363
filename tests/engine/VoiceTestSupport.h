#pragma once

#include "engine/text/ParamTable.h"
#include "engine/sound/ShapeData.h"
#include "engine/voice/Voice.h"

#include <array>
#include <cmath>
#include <vector>

namespace VoiceTest
{

using Params = std::array<float, Lro::numParams>;

// Table defaults with three lines: the sound of a plain program.
inline Params defaultParams()
{
    Params p {};
    for (int row = 0; row < Lro::numParams; ++row)
        p[(size_t) row] = Lro::paramSpecs[row].def;
    p[Lro::Row::lines] = 3.0f;
    return p;
}

// A sawtooth-like spectrum on both sides and flat curves at x = -5..5.
inline Lro::ShapeData defaultShape()
{
    Lro::ShapeData shape {};
    for (int n = 0; n < Lro::numBars; ++n)
        shape.barsA[n] = shape.barsB[n] = 1.0f / (float) (n + 1);
    for (int k = 0; k < Lro::curvePoints; ++k)
    {
        shape.curveOT[2 * k] = shape.curveF[2 * k] = (float) (k - 5);
        shape.curveOT[2 * k + 1] = shape.curveF[2 * k + 1] = 0.0f;
    }
    return shape;
}

// Quiet, steady settings for pitch measurements: one centred line, no vibrato, drift, spread or modulation.
inline Params steadyParams()
{
    Params p = defaultParams();
    namespace Row = Lro::Row;
    p[Row::lines] = 1.0f;
    p[Row::spread] = 0.0f;
    p[Row::drift] = 0.0f;
    p[Row::vibDepth] = 0.0f;
    p[Row::lfoAAmt] = 0.0f;
    p[Row::lfoBAmt] = 0.0f;
    p[Row::track] = 1.0f;
    p[Row::noise] = 0.0f;
    return p;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders `samples` samples of the engine in 256-sample calls.
inline Stereo render (Lro::VoiceEngine& engine, const Params& params, const Lro::ShapeData& shape, int samples)
{
    Stereo out { std::vector<float> ((size_t) samples, 0.0f), std::vector<float> ((size_t) samples, 0.0f) };
    for (int done = 0; done < samples; done += 256)
    {
        const int n = std::min (256, samples - done);
        Lro::renderVoices (engine, params.data(), shape, out.left.data() + done, out.right.data() + done, n);
    }
    return out;
}

// Magnitude of the Hann-windowed spectrum of x at hz.
inline double windowedMagnitude (const std::vector<float>& x, size_t begin, size_t count, double sampleRate,
                                 double hz)
{
    const double pi = 3.14159265358979323846;
    const double step = 2.0 * pi * hz / sampleRate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) (count - 1));
        re += w * x[begin + i] * std::cos (step * (double) i);
        im -= w * x[begin + i] * std::sin (step * (double) i);
    }
    return std::sqrt (re * re + im * im);
}

// Frequency of the strongest spectral peak within +-searchCents of guessHz, found by a coarse scan and a
// golden-section refinement.
inline double peakFrequency (const std::vector<float>& x, size_t begin, size_t count, double sampleRate,
                             double guessHz, double searchCents = 40.0)
{
    auto hzAt = [&] (double c) { return guessHz * std::pow (2.0, c / 1200.0); };
    auto mag = [&] (double c) { return windowedMagnitude (x, begin, count, sampleRate, hzAt (c)); };

    double best = -searchCents;
    double bestMag = -1.0;
    const double scanStep = 2.0;
    for (double c = -searchCents; c <= searchCents; c += scanStep)
    {
        const double m = mag (c);
        if (m > bestMag)
        {
            bestMag = m;
            best = c;
        }
    }

    double lo = best - scanStep, hi = best + scanStep;
    const double ratio = 0.6180339887498949;
    double c1 = hi - ratio * (hi - lo), c2 = lo + ratio * (hi - lo);
    double m1 = mag (c1), m2 = mag (c2);
    while (hi - lo > 0.01)
    {
        if (m1 > m2)
        {
            hi = c2; c2 = c1; m2 = m1;
            c1 = hi - ratio * (hi - lo); m1 = mag (c1);
        }
        else
        {
            lo = c1; c1 = c2; m1 = m2;
            c2 = lo + ratio * (hi - lo); m2 = mag (c2);
        }
    }
    return hzAt (0.5 * (lo + hi));
}

inline double centsBetween (double hz, double referenceHz) { return 1200.0 * std::log2 (hz / referenceHz); }

inline double keyHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Largest magnitude held anywhere in a line's ring.
inline float ringPeak (const Lro::DelayLine& line)
{
    float peak = 0.0f;
    for (float s : line.buffer)
        peak = std::max (peak, std::abs (s));
    return peak;
}

} // namespace VoiceTest
