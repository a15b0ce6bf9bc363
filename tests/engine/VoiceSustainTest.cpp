#include "VoiceTestSupport.h"

#include "engine/simd/Kernels.h"
#include "engine/voice/VoiceSetup.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>

// A held note's fundamental decays 60 dB in its Sustain time, while every other mode of its loop dies
// within twice that time. Where the two cannot both hold (the lowest notes at long sustains, the
// highest ones), the loop keeps the gain at which every mode still decays, and the note is shorter.

namespace
{
using namespace VoiceTest;
namespace Row = Lro::Row;
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;

// The engine's tuning of one held line `cents` above A4.
struct HeldLine
{
    double loopLen, gain;
};

HeldLine heldLine (double cents, float sampleRate, float damp, float sustain)
{
    Params params = defaultParams();
    params[Row::damp] = damp;
    params[Row::t60] = sustain;
    const Lro::LineTuningShared shared = Lro::lineTuningShared (params.data(), sampleRate, nullptr);
    Lro::LineTunings lines {};
    lines.count = 1;
    lines.cents[0] = (float) cents;
    Lro::kernels().tuneLines (shared, lines);
    return { lines.loopLen[0], lines.baseGain[0] };
}

// The small-signal loop in double precision: a read of delay L (Catmull-Rom, as the taps read), the
// loss filter and the DC blocker. A mode at z is where gain * trip(z) = 1.
struct LoopModel
{
    double loopLen, damp, pole;
    int offset = 0;        // the read's older middle sample lies this many samples back
    double weights[4] {};  // of the samples offset + 1, offset, offset - 1 and offset - 2 back

    LoopModel (double length, double d, double p) : loopLen (length), damp (d), pole (p)
    {
        const int whole = (int) loopLen;
        const double frac = loopLen - whole;
        offset = frac > 0.0 ? whole + 1 : whole;
        const double t = frac > 0.0 ? 1.0 - frac : 0.0;
        const double w[4] = { -0.5 * t + t * t - 0.5 * t * t * t, 1.0 - 2.5 * t * t + 1.5 * t * t * t,
                              0.5 * t + 2.0 * t * t - 1.5 * t * t * t, -0.5 * t * t + 0.5 * t * t * t };
        std::copy (w, w + 4, weights);
    }

    // The inverse of the loop's response once round at z = r e^jw, without its gain: a mode is where it
    // equals the gain.
    Complex inverseTrip (double r, double w) const
    {
        const Complex z = std::polar (r, w);
        const Complex inverse = std::conj (z) / (r * r);
        const Complex read = std::polar (std::exp (-(offset + 1) * std::log (r)), -(offset + 1) * w)
                             * (weights[0] + z * (weights[1] + z * (weights[2] + z * weights[3])));
        return (1.0 - damp * inverse) * (1.0 - pole * inverse) / ((1.0 - damp) * (1.0 - inverse) * read);
    }

    Complex trip (double r, double w) const { return 1.0 / inverseTrip (r, w); }

    // The per-sample radius of the mode at w (its frequency), from |gain trip(r e^jw)| = 1.
    double modeRadius (double gain, double w) const
    {
        double lo = 0.9, hi = 1.1;
        for (int i = 0; i < 60; ++i)
        {
            const double r = 0.5 * (lo + hi);
            (gain * std::abs (trip (r, w)) > 1.0 ? lo : hi) = r;
        }
        return 0.5 * (lo + hi);
    }

    // Whether every mode at this gain lies inside the circle of radius r. A root can leave the circle
    // only where 1 / trip on it is real and positive, at that value of the gain; the phase of 1 / trip is
    // followed along the upper half circle. Its magnitude changes little between steps (the delay turns
    // only its phase), so only crossings near the gain are found exactly.
    bool everyModeInside (double gain, double r) const
    {
        auto phi = [&] (double w) { return inverseTrip (r, w); };
        const double a = 1.0 - pole;
        double w = 0.0;
        Complex at = phi (0.0);
        double phase = std::arg (at);
        while (w < pi)
        {
            // Fine steps where the DC blocker's phase turns, then half a radian of the delay's.
            const double step = w < 40.0 * a ? a / 100.0 : 0.5 / (loopLen + 5.0);
            const double next = std::min (pi, w + step);
            const Complex nextAt = phi (next);
            const double nextPhase = phase + std::arg (nextAt / at);
            const double turns = std::floor (nextPhase / (2.0 * pi));
            if (turns != std::floor (phase / (2.0 * pi)) && std::min (std::abs (at), std::abs (nextAt)) < 1.01 * gain)
            {
                // A multiple of 2 pi lies between: find it by false position on the phase.
                const double target = 2.0 * pi * std::max (turns, std::floor (phase / (2.0 * pi)));
                double lo = w, hi = next, loPhase = phase, hiPhase = nextPhase;
                Complex loAt = at, mid = at;
                for (int i = 0; i < 6; ++i)
                {
                    const double x = lo + (hi - lo) * (target - loPhase) / (hiPhase - loPhase);
                    mid = phi (x);
                    const double midPhase = loPhase + std::arg (mid / loAt);
                    if ((midPhase - target) * (loPhase - target) > 0.0)
                    {
                        lo = x;
                        loPhase = midPhase;
                        loAt = mid;
                    }
                    else
                    {
                        hi = x;
                        hiPhase = midPhase;
                    }
                }
                if (mid.real() > 0.0 && std::abs (mid) <= gain)
                    return false;
            }
            w = next;
            phase = nextPhase;
            at = nextAt;
        }
        // A real root at Nyquist.
        return ! (at.real() > 0.0 && std::abs (at.imag()) < 1.0e-9 * std::abs (at) && std::abs (at) <= gain);
    }
};

LoopModel modelOf (const HeldLine& line, float sampleRate, float damp)
{
    return { line.loopLen, (double) damp, (double) (1.0f - 10.0f * 3.14159265f / sampleRate) };
}

double keyCents (int note) { return (note - 69) * 100.0; }

// The fundamental's decay time the engine's loop gain gives a held note, from the model.
double predictedT60 (int note, float sampleRate, float damp, float sustain)
{
    const HeldLine line = heldLine (keyCents (note), sampleRate, damp, sustain);
    const double w = 2.0 * pi * keyHz (note) / sampleRate;
    const double r = modelOf (line, sampleRate, damp).modeRadius (line.gain, w);
    return -3.0 / (std::log10 (r) * sampleRate);
}

// Decay time of a struck, held note's fundamental, measured in its output: the slope of the log
// magnitude at the key over windows spread across `span` seconds after the strike.
double measuredT60 (int note, float sustain, float sampleRate, float damp, float span)
{
    auto engine = std::make_unique<Lro::VoiceEngine>();
    Lro::prepareVoices (*engine, sampleRate);
    Params params = steadyParams();
    params[Row::t60] = sustain;
    params[Row::damp] = damp;
    params[Row::attack] = 1.0f;
    params[Row::decay] = 1.0f;
    params[Row::otLevel] = 0.01f; // a gentle strike keeps the saturator in its linear range
    params[Row::vS] = 1.0f;       // the volume holds still
    params[Row::envAmt] = 0.0f;   // and so does the filter
    const auto shape = defaultShape();

    Lro::noteOn (*engine, params.data(), note, 0.8f);
    const double start = 0.2;
    const auto window = (size_t) std::max (4096.0, 8.0 * sampleRate / keyHz (note));
    const auto out = render (*engine, params, shape, (int) ((start + span) * sampleRate) + (int) window);

    const int points = 24;
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    for (int k = 0; k < points; ++k)
    {
        const double t = start + span * k / (points - 1);
        const double y = std::log (windowedMagnitude (out.left, (size_t) (t * sampleRate), window, sampleRate, keyHz (note)));
        st += t;
        sy += y;
        stt += t * t;
        sty += t * y;
    }
    const double slope = (points * sty - st * sy) / (points * stt - st * st);
    return -std::log (1000.0) / slope;
}

// In the output: the fundamental of a struck, held note fades in the Sustain time, and the model of the
// loop that the other tests use predicts it.
TEST (VoiceSustain, HeldNotesFadeInTheirSustainTime)
{
    struct Case { int note; float sustain; };
    for (const Case c : { Case { 24, 5.0f }, Case { 60, 5.0f }, Case { 96, 5.0f }, Case { 36, 30.0f }, Case { 60, 30.0f },
                          Case { 96, 30.0f } })
    {
        const double measured = measuredT60 (c.note, c.sustain, 48000.0f, 0.06f, std::min (0.4f * c.sustain, 4.0f));
        EXPECT_NEAR (measured / c.sustain, 1.0, 0.25) << "note " << c.note << " at " << c.sustain << " s";
        EXPECT_NEAR (measured / predictedT60 (c.note, 48000.0f, 0.06f, c.sustain), 1.0, 0.03)
            << "note " << c.note << " at " << c.sustain << " s";
    }
}

// Across the keyboard at 48 kHz and the default damping: the notes whose fundamental fades in the
// Sustain time within 25 %, and the others, which keep the gain at which every mode still decays and
// are shorter. The lowest notes at long sustains: their DC blocker takes more from the fundamental than
// from the harmonics near the loop's loudest point, which may not outlast twice the sustain. The
// highest notes: a low mode that the DC blocker's lead creates would grow.
TEST (VoiceSustain, TheKeyboardFollowsTheKnobWhereEveryModeStillDecays)
{
    struct Span { float sustain; int lowest, highest; };
    for (const Span span : { Span { 5.0f, 0, 101 }, Span { 30.0f, 35, 101 } })
        for (int note = 0; note < 128; ++note)
        {
            const double ratio = predictedT60 (note, 48000.0f, 0.06f, span.sustain) / span.sustain;
            if (note >= span.lowest && note <= span.highest)
                EXPECT_NEAR (ratio, 1.0, 0.25) << "note " << note << " at " << span.sustain << " s";
            else
                EXPECT_LT (ratio, 0.75) << "note " << note << " at " << span.sustain << " s";
        }
}

// No mode of a held loop outlasts twice the Sustain time, for every note, rate and damping: no root of
// the loop's characteristic equation lies outside the circle on which modes decay 60 dB in that time.
TEST (VoiceSustain, NoModeOfAHeldLoopOutlastsTwiceTheSustain)
{
    for (float sampleRate : { 22050.0f, 48000.0f, 96000.0f })
        for (float damp : { 0.0f, 0.06f, 0.7f })
            for (float sustain : { 0.3f, 5.0f, 60.0f })
            {
                const double radius = std::pow (10.0, -3.0 / (2.0 * sustain * sampleRate));
                for (int note = 0; note < 128; ++note)
                {
                    const HeldLine line = heldLine (keyCents (note), sampleRate, damp, sustain);
                    ASSERT_TRUE (modelOf (line, sampleRate, damp).everyModeInside (line.gain, radius))
                        << "note " << note << ", damp " << damp << ", sustain " << sustain << " s at " << sampleRate;
                }
            }
}

// The curve note -> decay time, measured and predicted, for the notes of this file's header.
TEST (VoiceSustain, DISABLED_PrintTheCurve)
{
    for (float sustain : { 5.0f, 30.0f })
        for (int note = 12; note <= 108; note += 6)
            std::printf ("sustain %4.0f s note %3d: measured %7.2f s, predicted %7.2f s\n", sustain, note,
                         measuredT60 (note, sustain, 48000.0f, 0.06f, std::min (0.4f * sustain, 4.0f)),
                         predictedT60 (note, 48000.0f, 0.06f, sustain));
}

} // namespace
