#include "VoiceTestSupport.h"

#include "engine/voice/PartialBank.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

// What one voice does, checked against the rules of its rendering rather than against a recording:
// the pitch offsets, the line pattern and pan law, the taps, the morph, the filter, the loop gain's
// edge, coupling, direct out, the strike and modulation envelopes and the partial bank's edges.

namespace
{
using namespace VoiceTest;
namespace Row = Lro::Row;

// One voice of a private engine, rendered sub-block by sub-block so that its state can be read
// between them.
struct OneVoice
{
    std::unique_ptr<Lro::VoiceEngine> engine = std::make_unique<Lro::VoiceEngine>();
    Params params;
    Lro::ShapeData shape = defaultShape();
    Stereo out;

    OneVoice (const Params& p, float sampleRate = 48000.0f) : params (p) { Lro::prepareVoices (*engine, sampleRate); }

    Lro::Voice& voice() { return engine->voices[0]; }
    float rate() const { return engine->sampleRate; }

    void start (int note, float velocity = 0.8f) { Lro::noteOn (*engine, params.data(), note, velocity); }

    // Renders `samples` samples in sub-blocks of `len`, calling `each` after every one of them.
    void run (int samples, int len = Lro::subBlockLength, const std::function<void()>& each = {})
    {
        float left[Lro::subBlockLength], right[Lro::subBlockLength];
        for (int done = 0; done < samples; done += len)
        {
            const int n = std::min (len, samples - done);
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
            Lro::renderVoices (*engine, params.data(), shape, left, right, n);
            out.left.insert (out.left.end(), left, left + n);
            out.right.insert (out.right.end(), right, right + n);
            if (each)
                each();
        }
    }

    // Cents of the current key frequency above the note's equal-tempered pitch. With `track` 1 and no
    // detune the partial bank's fundamental is the key frequency itself.
    double keyOffsetCents() { return centsBetween (voice().partialFreq[0], keyHz (voice().note)); }
};

// The key frequency alone: one steady line, the partial bank locked to the key.
Params pitchParams()
{
    Params p = steadyParams();
    p[Row::glide] = 0.0f;
    p[Row::detune] = 0.0f;
    return p;
}

double rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt (sum / (double) std::max<size_t> (1, x.size()));
}

TEST (VoiceVelocity, MidiVelocityMapsToOneOver127AndScalesTheVolume)
{
    // Through the engine: the volume follows velocity linearly at volVel 1 when nothing else reads it.
    Params p = defaultParams();
    p[Row::volVel] = 1.0f;
    p[Row::velLevel] = 0.0f;
    p[Row::velMorph] = 0.0f;
    p[Row::velPitch] = 0.0f;
    p[Row::velAmt] = 0.0f;
    OneVoice loud (p), soft (p);
    loud.start (60, 1.0f);
    soft.start (60, 1.0f / 127.0f);
    loud.run (9600);
    soft.run (9600);
    ASSERT_GT (rms (loud.out.left), 1.0e-3);
    for (size_t i = 0; i < loud.out.left.size(); i += 37)
    {
        EXPECT_NEAR (soft.out.left[i] * 127.0f, loud.out.left[i], 2.0e-5f * std::abs (loud.out.left[i]) + 1.0e-9f);
        EXPECT_NEAR (soft.out.right[i] * 127.0f, loud.out.right[i], 2.0e-5f * std::abs (loud.out.right[i]) + 1.0e-9f);
    }

    // At volVel 0 the volume ignores velocity.
    p[Row::volVel] = 0.0f;
    OneVoice a (p), b (p);
    a.start (60, 1.0f);
    b.start (60, 0.25f);
    a.run (4800);
    b.run (4800);
    EXPECT_EQ (a.out.left, b.out.left);
}

TEST (VoiceGlide, HoldsThenDecaysExponentially)
{
    Params p = pitchParams();
    p[Row::glide] = -300.0f;
    p[Row::glideHold] = 40.0f;
    p[Row::glideTime] = 80.0f;
    OneVoice v (p);
    v.start (60);
    int checked = 0;
    v.run (24000, 32, [&] {
        const double tMs = v.voice().time * 1000.0;
        const double expected = tMs < 40.0 ? -300.0 : -300.0 * std::exp (-(tMs - 40.0) / 80.0);
        EXPECT_NEAR (v.keyOffsetCents(), expected, 0.02) << "at " << tMs << " ms";
        ++checked;
    });
    EXPECT_EQ (checked, 750);

    // A glide of 0.01 cents or less is off.
    p[Row::glide] = 0.01f;
    OneVoice off (p);
    off.start (60);
    off.run (64, 32, [&] { EXPECT_NEAR (off.keyOffsetCents(), 0.0, 1.0e-3); });
}

TEST (VoiceVibrato, FadesInOver300MsAfterItsDelay)
{
    Params p = pitchParams();
    p[Row::vibDepth] = 50.0f;
    p[Row::vibRate] = 5.0f;
    p[Row::vibDelay] = 200.0f;
    OneVoice v (p);
    v.start (64);
    int checked = 0;
    v.run (48000, 32, [&] {
        const double s = std::sin ((double) v.voice().vibratoPhase);
        if (std::abs (s) < 0.2)
            return;
        const double tMs = v.voice().time * 1000.0;
        const double fade = std::clamp ((tMs - 200.0) / 300.0, 0.0, 1.0);
        EXPECT_NEAR (v.keyOffsetCents() / s, 50.0 * fade, 0.05) << "at " << tMs << " ms";
        ++checked;
    });
    EXPECT_GT (checked, 1000);

    // The modulation wheel adds up to 35 cents at once, without the delay.
    OneVoice wheel (pitchParams());
    wheel.engine->modWheel.store (1.0f);
    wheel.start (64);
    wheel.run (4800, 32, [&] {
        const double s = std::sin ((double) wheel.voice().vibratoPhase);
        if (std::abs (s) > 0.2)
        {
            EXPECT_NEAR (wheel.keyOffsetCents() / s, 35.0, 0.05);
        }
    });
}

TEST (VoicePartials, StretchSpreadsThePartialsByAPower)
{
    for (float stretch : { -0.05f, 0.0f, 0.013f, 0.3f })
    {
        Params p = pitchParams();
        p[Row::partials] = 32.0f;
        p[Row::stretch] = stretch;
        OneVoice v (p, 96000.0f);
        v.start (33);
        v.run (32);
        const double f0 = v.voice().partialFreq[0];
        EXPECT_NEAR (f0, keyHz (33), 1.0e-4 * keyHz (33));
        for (int n = 2; n <= 32; ++n)
            EXPECT_NEAR (v.voice().partialFreq[n - 1], f0 * std::pow ((double) n, 1.0 + stretch), 2.0e-6 * f0 * n * n)
                << "partial " << n << " stretch " << stretch;
    }
}

TEST (VoicePartials, BandEdgesAtFiveHertzAndNearNyquistAreInclusive)
{
    Params p = defaultParams();
    p[Row::partials] = 1.0f;
    const auto shape = defaultShape();
    float amps[Lro::numBars], freqs[Lro::numBars];
    const float rate = 8000.0f;
    const float top = 0.45f * rate;
    struct Edge { float f0; bool sounds; };
    for (const Edge e : { Edge { 5.0f, true }, Edge { std::nextafter (5.0f, 0.0f), false }, Edge { top, true },
                          Edge { std::nextafter (top, 1.0e9f), false } })
    {
        Lro::buildPartials (p.data(), shape, amps, freqs, e.f0, 0.0f, rate);
        EXPECT_EQ (amps[0] > 0.0f, e.sounds) << e.f0 << " Hz";
    }
}

TEST (VoiceMorph, RampsFromAToBOverTheMorphTime)
{
    Params p = defaultParams();
    p[Row::partials] = 2.0f;
    p[Row::morph] = 0.8f;
    p[Row::morphTime] = 500.0f;
    p[Row::velMorph] = 0.1f;
    p[Row::tilt] = 0.0f;
    OneVoice v (p);
    // A is the fundamental alone and B the second partial alone, so the morph is their share.
    for (int n = 0; n < Lro::numBars; ++n)
    {
        v.shape.barsA[n] = n == 0 ? 1.0f : 0.0f;
        v.shape.barsB[n] = n == 1 ? 1.0f : 0.0f;
    }
    v.start (57, 0.5f);
    v.run (48000, 32, [&] {
        const double tMs = v.voice().time * 1000.0;
        const double expected = std::clamp (0.5 * 0.1 + 0.8 * std::min (tMs / 500.0, 1.0), 0.0, 1.0);
        const double a = v.voice().partialAmp[0], b = v.voice().partialAmp[1];
        // Unit energy: the amplitudes are (1 - m, m) / sqrt((1 - m)^2 + m^2).
        EXPECT_NEAR (b / (a + b), expected, 1.0e-5) << "at " << tMs << " ms";
    });

    // Morph time 0: the morph stands at once.
    p[Row::morphTime] = 0.0f;
    OneVoice at (p);
    at.shape = v.shape;
    at.start (57, 0.5f);
    at.run (32);
    EXPECT_NEAR (at.voice().partialAmp[1] / (at.voice().partialAmp[0] + at.voice().partialAmp[1]), 0.85, 1.0e-5);
}

// Taps 2..4 sit (V + 5) / 10 of the tunnel behind tap 1, the tunnel being 4 ms more than its setting.
TEST (VoiceTaps, TuneAndEnvelopePlaceTheTapsInTheTunnel)
{
    struct Case { float tune; float tunnelMs; };
    for (const Case c : { Case { -5.0f, 12.0f }, Case { 0.0f, 12.0f }, Case { 5.0f, 12.0f }, Case { 2.5f, 0.0f },
                          Case { -1.0f, 50.0f }, Case { 7.0f, 20.0f } })
    {
        Params p = pitchParams();
        p[Row::tune2] = c.tune;
        p[Row::tune3] = -c.tune;
        p[Row::tune4] = 0.5f * c.tune;
        p[Row::tunnel] = c.tunnelMs;
        OneVoice v (p);
        v.start (60);
        v.run (32);
        const float tunnel = (c.tunnelMs + 4.0f) * 48000.0f / 1000.0f;
        const auto& line = v.voice().delayLines[0];
        const float volts[3] = { c.tune, -c.tune, 0.5f * c.tune };
        for (int j = 0; j < 3; ++j)
        {
            const float expected = (std::clamp (volts[j], -5.0f, 5.0f) + 5.0f) / 10.0f * tunnel;
            EXPECT_NEAR (line.tapOffset[j], expected, 1.0e-3f) << "tap " << j + 2 << " tune " << volts[j];
            EXPECT_NEAR (line.tapDelay[j + 1] - line.tapDelay[0], expected, 2.0e-3f);
        }
    }
}

TEST (VoiceTaps, OffsetsSlewAtMostSixThousandthsOfASamplePerSample)
{
    Params p = pitchParams();
    p[Row::tune2] = -5.0f;
    OneVoice v (p);
    v.start (60);
    v.run (32);
    ASSERT_NEAR (v.voice().delayLines[0].tapOffset[0], 0.0f, 1.0e-6f);

    v.params[Row::tune2] = 5.0f;
    const float tunnel = (12.0f + 4.0f) * 48.0f;
    int blocks = 0;
    v.run (32 * 400, 32, [&] {
        ++blocks;
        EXPECT_NEAR (v.voice().delayLines[0].tapOffset[0], std::min (tunnel, 0.006f * 32.0f * (float) blocks), 2.0e-3f);
    });
    // A shorter sub-block moves it in proportion.
    v.params[Row::tune2] = -5.0f;
    const float before = v.voice().delayLines[0].tapOffset[0];
    v.run (10, 10);
    EXPECT_NEAR (before - v.voice().delayLines[0].tapOffset[0], 0.06f, 1.0e-4f);
}

TEST (VoiceTaps, TheModulationEnvelopeMovesTheTapsWithOneLevelPerSubBlock)
{
    Params p = pitchParams();
    p[Row::tune2] = -5.0f;
    p[Row::move2] = 2.0f; // +10 V at full envelope, clamped to +5 V
    p[Row::move3] = 0.5f;
    p[Row::tune3] = -5.0f;
    p[Row::mA] = 1.0f;
    p[Row::mD] = 1.0f;
    p[Row::mS] = 0.4f;
    OneVoice v (p);
    v.start (60);
    // The first sub-block reads the envelope before its steps: level 0, taps at the tunnel's start.
    v.run (32);
    EXPECT_NEAR (v.voice().delayLines[0].tapOffset[0], 0.0f, 1.0e-4f);
    EXPECT_NEAR (v.voice().delayLines[0].tapOffset[1], 0.0f, 1.0e-4f);
    // Once the taps have slewed to the sustained level: tap 2 at min(5, 10 * 0.4 - 5 + ...) and tap 3 at
    // 5 * 0.5 * 0.4 V above -5 V.
    v.run (96000);
    const float tunnel = 16.0f * 48.0f;
    const float level = v.voice().modEnv.amp;
    EXPECT_NEAR (level, 0.4f, 1.0e-4f);
    EXPECT_NEAR (v.voice().delayLines[0].tapOffset[0], (std::min (5.0f, 10.0f * level - 5.0f) + 5.0f) / 10.0f * tunnel, 0.01f);
    EXPECT_NEAR (v.voice().delayLines[0].tapOffset[1], (2.5f * level - 5.0f + 5.0f) / 10.0f * tunnel, 0.01f);
}

TEST (VoiceTaps, TheThirdLineSwingsTheShapeLfoTheOtherWay)
{
    Params p = pitchParams();
    p[Row::lines] = 3.0f;
    p[Row::lfoAAmt] = 0.6f;
    p[Row::lfoARate] = 8.0f;
    p[Row::tune2] = 0.0f;
    p[Row::tunnel] = 0.0f;
    OneVoice v (p);
    v.start (60);
    v.run (32);
    const float sinA = std::sin (v.engine->lfoAPhase);
    const float tunnel = 4.0f * 48.0f;
    const auto& lines = v.voice().delayLines;
    EXPECT_NEAR (lines[0].tapOffset[0], (5.0f * 0.6f * sinA + 5.0f) / 10.0f * tunnel, 1.0e-3f);
    EXPECT_NEAR (lines[2].tapOffset[0], (-5.0f * 0.6f * sinA + 5.0f) / 10.0f * tunnel, 1.0e-3f);
    EXPECT_NEAR (lines[0].tapOffset[1], (-5.0f * 0.6f * sinA + 5.0f) / 10.0f * tunnel, 1.0e-3f);
}

// Frequency of line `l`: the key, its place in the line pattern and its random detune.
double lineHz (OneVoice& v, int l, const float (&factors)[3])
{
    const int note = v.voice().note;
    const double scale = note > 60 ? std::pow (2.0, -0.5 * (note - 60) / 12.0) : 1.0;
    const double cents = scale * v.params[Row::spread] * (factors[l] + 0.08 * v.voice().delayLines[l].detuneRand);
    return keyHz (note) * std::pow (2.0, cents / 1200.0);
}

// A struck, slowly decaying chord of lines, rendered long enough to tell the lines apart by pitch.
OneVoice ringingLines (float lines, float width)
{
    Params p = steadyParams();
    p[Row::lines] = lines;
    p[Row::spread] = 30.0f;
    p[Row::lineWidth] = width;
    p[Row::otLevel] = 0.05f;
    p[Row::attack] = 1.0f;
    p[Row::decay] = 1.0f;
    OneVoice v (p);
    v.start (60);
    v.run (96000 + 1200);
    return v;
}

TEST (VoiceLines, OneLineIsCentred)
{
    Params p = defaultParams();
    p[Row::lines] = 1.0f;
    p[Row::lineWidth] = 1.0f;
    p[Row::direct] = 0.3f;
    OneVoice v (p);
    v.start (55);
    v.run (9600);
    const double level = rms (v.out.left);
    ASSERT_GT (level, 1.0e-3);
    for (size_t i = 0; i < v.out.left.size(); ++i)
        ASSERT_NEAR (v.out.left[i], v.out.right[i], 1.0e-5 * level) << "sample " << i;
}

TEST (VoiceLines, TwoLinesAtFullWidthAreHardPannedAtMinusAndPlusHalfTheSpread)
{
    OneVoice v = ringingLines (2.0f, 1.0f);
    const float factors[3] = { -0.5f, 0.5f, 0.0f };
    const double f0 = lineHz (v, 0, factors), f1 = lineHz (v, 1, factors);
    const size_t skip = 1200, window = 96000;
    // Each side carries its own line, on its pitch, and nothing of the other one.
    EXPECT_NEAR (centsBetween (peakFrequency (v.out.left, skip, window, 48000.0, f0, 8.0), f0), 0.0, 1.0);
    EXPECT_NEAR (centsBetween (peakFrequency (v.out.right, skip, window, 48000.0, f1, 8.0), f1), 0.0, 1.0);
    EXPECT_LT (windowedMagnitude (v.out.left, skip, window, 48000.0, f1), 1.0e-2 * windowedMagnitude (v.out.left, skip, window, 48000.0, f0));
    EXPECT_LT (windowedMagnitude (v.out.right, skip, window, 48000.0, f0), 1.0e-2 * windowedMagnitude (v.out.right, skip, window, 48000.0, f1));

    // Width 0 centres both.
    OneVoice centred = ringingLines (2.0f, 0.0f);
    const double level = rms (centred.out.left);
    for (size_t i = 0; i < centred.out.left.size(); i += 11)
        ASSERT_NEAR (centred.out.left[i], centred.out.right[i], 1.0e-5 * level);
}

TEST (VoiceLines, ThreeLinesSitAtZeroPlusOneAndMinus093SpreadPannedCentreLeftRight)
{
    OneVoice v = ringingLines (3.0f, 1.0f);
    const float factors[3] = { 0.0f, 1.0f, -0.93f };
    const double f[3] = { lineHz (v, 0, factors), lineHz (v, 1, factors), lineHz (v, 2, factors) };
    const size_t skip = 1200, window = 96000;
    auto mag = [&] (const std::vector<float>& x, double hz) { return windowedMagnitude (x, skip, window, 48000.0, hz); };

    EXPECT_NEAR (centsBetween (peakFrequency (v.out.left, skip, window, 48000.0, f[1], 8.0), f[1]), 0.0, 1.0);
    EXPECT_NEAR (centsBetween (peakFrequency (v.out.right, skip, window, 48000.0, f[2], 8.0), f[2]), 0.0, 1.0);
    // Line 0 is in the middle at the same level on both sides; line 1 only left, line 2 only right.
    EXPECT_NEAR (mag (v.out.left, f[0]) / mag (v.out.right, f[0]), 1.0, 0.02);
    EXPECT_LT (mag (v.out.right, f[1]), 1.0e-2 * mag (v.out.left, f[1]));
    EXPECT_LT (mag (v.out.left, f[2]), 1.0e-2 * mag (v.out.right, f[2]));
    // Equal power: a centred line has sqrt(2)/sqrt(3) cos 45 = 1/sqrt(3) per side, a hard-panned one sqrt(2/3).
    EXPECT_NEAR (mag (v.out.left, f[1]) / mag (v.out.left, f[0]), std::sqrt (2.0), 0.15);
}

// Magnitude of the trapezoidal state-variable low-pass at hz: the analog prototype 1 / (s^2 + k s + 1)
// at s = j tan(pi hz / rate) / tan(pi fc / rate).
double svfMagnitude (double hz, double fc, double res, double rate)
{
    const double x = std::tan (3.14159265358979323846 * hz / rate) / std::tan (3.14159265358979323846 * fc / rate);
    const std::complex<double> s (0.0, x);
    return std::abs (1.0 / (s * s + (2.0 - 2.0 * res) * s + 1.0));
}

// A steady bowed note, so the filter sees the same signal in every render that differs only in it.
Params filterParams()
{
    Params p = steadyParams();
    p[Row::bow] = 1.0f;
    p[Row::partials] = 12.0f;
    p[Row::volVel] = 0.0f;
    p[Row::velLevel] = 0.0f;
    p[Row::velMorph] = 0.0f;
    p[Row::velPitch] = 0.0f;
    p[Row::envAmt] = 0.0f;
    p[Row::keyTrack] = 0.0f;
    p[Row::filterCurveDepth] = 0.0f;
    p[Row::velAmt] = 0.0f;
    p[Row::res] = 0.0f;
    return p;
}

Stereo renderFilter (const Params& p, int note, float velocity)
{
    OneVoice v (p);
    v.start (note, velocity);
    v.run (24000);
    return v.out;
}

TEST (VoiceFilter, KeyTrackingVelocityAndCurveScaleTheCutoffInOctaves)
{
    // Each setting is the same cutoff reached another way, so the renders agree.
    Params base = filterParams();
    base[Row::cutoff] = 1000.0f;

    Params tracked = base;
    tracked[Row::keyTrack] = 1.0f;
    Params doubled = base;
    doubled[Row::cutoff] = 2000.0f;
    EXPECT_EQ (renderFilter (tracked, 72, 0.8f).left, renderFilter (doubled, 72, 0.8f).left) << "key tracking 1: an octave per octave above 60";

    Params halfTracked = base;
    halfTracked[Row::keyTrack] = 0.5f;
    Params lower = base;
    lower[Row::cutoff] = 500.0f;
    EXPECT_EQ (renderFilter (halfTracked, 36, 0.8f).left, renderFilter (lower, 36, 0.8f).left) << "half an octave per octave below 60";

    Params velocity = base;
    velocity[Row::velAmt] = 2.0f;
    EXPECT_EQ (renderFilter (velocity, 60, 0.5f).left, renderFilter (lower, 60, 0.5f).left) << "velocity 0.5 at 2 octaves: one octave down";

    // The filter curve: a flat curve at 0.5 with depth 2 raises the cutoff by one octave.
    Params curved = base;
    curved[Row::filterCurveDepth] = 2.0f;
    OneVoice a (curved), b (doubled);
    for (int k = 0; k < Lro::curvePoints; ++k)
        a.shape.curveF[2 * k + 1] = 0.5f;
    a.start (60);
    b.start (60);
    a.run (24000);
    b.run (24000);
    EXPECT_EQ (a.out.left, b.out.left);
}

TEST (VoiceFilter, CutoffAndResonanceShapeTheResponse)
{
    // Against a filter opened to its top (0.45 of the rate), the ratio of the harmonics is the ratio of
    // the two responses.
    struct Case { float cutoff; float res; };
    for (const Case c : { Case { 800.0f, 0.0f }, Case { 1500.0f, 0.5f }, Case { 3000.0f, 0.9f } })
    {
        Params p = filterParams();
        p[Row::res] = c.res;
        p[Row::cutoff] = 16000.0f;
        p[Row::keyTrack] = 1.0f; // note 69 lifts 16 kHz beyond the clamp
        const Stereo open = renderFilter (p, 69, 0.8f);
        p[Row::keyTrack] = 0.0f;
        p[Row::cutoff] = c.cutoff;
        const Stereo shaped = renderFilter (p, 69, 0.8f);

        const size_t skip = 9600, window = 14400;
        for (int h = 1; h <= 10; ++h)
        {
            const double hz = 440.0 * h;
            const double measured = windowedMagnitude (shaped.left, skip, window, 48000.0, hz)
                                    / windowedMagnitude (open.left, skip, window, 48000.0, hz);
            const double expected = svfMagnitude (hz, c.cutoff, c.res, 48000.0) / svfMagnitude (hz, 0.45 * 48000.0, c.res, 48000.0);
            EXPECT_NEAR (measured / expected, 1.0, 0.02) << "harmonic " << h << " cutoff " << c.cutoff << " res " << c.res;
        }
    }
}

// Peak of a line's ring over its newest `span` samples.
float newestPeak (const Lro::DelayLine& line, int span)
{
    float peak = 0.0f;
    for (int i = 1; i <= span; ++i)
        peak = std::max (peak, std::abs (line.buffer[(size_t) ((line.writePos - i) & Lro::lineMask)]));
    return peak;
}

TEST (VoiceEdge, FullEdgeSustainsAHeldNoteAtALevelTheSaturatorBounds)
{
    for (float bite : { 0.0f, 0.6f })
    {
        Params p = steadyParams();
        p[Row::t60] = 0.3f;
        p[Row::edge] = 1.0f;
        p[Row::bite] = bite;
        p[Row::attack] = 1.0f;
        p[Row::decay] = 1.0f;
        OneVoice v (p);
        v.start (57);
        v.run (9600);
        const float early = newestPeak (v.voice().delayLines[0], 2400);
        v.run (96000);
        const float late = newestPeak (v.voice().delayLines[0], 2400);
        // The loop gain is 1.025: without the saturator it would grow by 2.5 % per trip. With it, the
        // written sample stays near the curve's bound 1.025 (1 + |tanh bite|) / ((1 - tanh^2 bite) drive);
        // the antialiased step adds half the difference of successive inputs, hence the margin.
        const double tb = std::tanh ((double) bite);
        const double bound = 1.2 * 1.025 * (1.0 + std::abs (tb)) / ((1.0 - tb * tb) * 6.3);
        EXPECT_GT (late, 0.02f) << "bite " << bite;
        EXPECT_LE (late, bound) << "bite " << bite;
        // It neither grows nor fades from there.
        v.run (48000);
        EXPECT_NEAR (newestPeak (v.voice().delayLines[0], 2400), late, 0.2f * late) << "bite " << bite;
        EXPECT_LE (early, 10.0f) << "bite " << bite;

        // Without edge the same note has died away.
        p[Row::edge] = 0.0f;
        OneVoice plain (p);
        plain.start (57);
        plain.run (9600 + 96000);
        EXPECT_LT (newestPeak (plain.voice().delayLines[0], 2400), 1.0e-4f * late);
    }
}

TEST (VoiceCoupling, DoesNothingWithOneLine)
{
    Params p = defaultParams();
    p[Row::lines] = 1.0f;
    OneVoice plain (p);
    p[Row::couple] = 1.0f;
    OneVoice coupled (p);
    plain.start (48);
    coupled.start (48);
    plain.run (24000);
    coupled.run (24000);
    EXPECT_EQ (plain.out.left, coupled.out.left);
    EXPECT_EQ (plain.out.right, coupled.out.right);
}

TEST (VoiceDirectOut, AddsTheExciterToBothSidesBeforeTheFilter)
{
    Params p = defaultParams();
    p[Row::lines] = 2.0f;
    p[Row::lineWidth] = 1.0f; // the lines differ between the sides; the direct signal does not
    p[Row::bow] = 0.3f;
    OneVoice dry (p);
    p[Row::direct] = 1.0f;
    OneVoice direct (p);
    dry.start (64);
    direct.start (64);
    dry.run (9600);
    direct.run (9600);
    double difference = 0.0;
    const double level = rms (dry.out.left);
    for (size_t i = 0; i < dry.out.left.size(); ++i)
    {
        const float dl = direct.out.left[i] - dry.out.left[i];
        const float dr = direct.out.right[i] - dry.out.right[i];
        ASSERT_NEAR (dl, dr, 1.0e-5 * level) << "sample " << i;
        difference += (double) dl * dl;
    }
    EXPECT_GT (std::sqrt (difference / 9600.0), 1.0e-3);
}

TEST (VoiceStrike, EnvelopeHasNoSustainAndA25MsRelease)
{
    Params p = defaultParams();
    p[Row::attack] = 3.0f;
    p[Row::decay] = 30.0f;
    OneVoice v (p);
    v.start (60);
    const auto& strike = v.voice().strikeEnv;
    EXPECT_EQ (strike.sustain, 0.0f);
    EXPECT_FLOAT_EQ (strike.releaseCoef, std::exp (-4.6f / (0.025f * 48000.0f)));
    EXPECT_FLOAT_EQ (strike.attackInc, 1.0f / (0.003f * 48000.0f));

    // With the bow off the exciter stops once the strike has fallen below 1e-5 after its attack: the
    // partial phasors then stand still while the lines ring on.
    v.run (48000);
    ASSERT_LT (strike.amp, 1.0e-5f);
    ASSERT_EQ (strike.stage, 2);
    const double re = v.voice().oscRe[0], im = v.voice().oscIm[0];
    v.run (320);
    EXPECT_EQ (v.voice().oscRe[0], re);
    EXPECT_EQ (v.voice().oscIm[0], im);
    EXPECT_GT (rms (std::vector<float> (v.out.left.end() - 320, v.out.left.end())), 1.0e-5);

    // A note released mid-attack releases its strike in 25 ms: below 1e-5 within 2.5 of them.
    OneVoice early (p);
    early.start (60);
    early.run (64);
    Lro::noteOff (*early.engine, 60);
    early.run ((int) (0.0625f * 48000.0f) + 32);
    EXPECT_EQ (early.voice().strikeEnv.stage, 0);
}

TEST (VoiceStrike, TheBowKeepsTheExciterGoingWhileTheKeyIsHeld)
{
    Params p = defaultParams();
    p[Row::bow] = 0.5f;
    OneVoice v (p);
    v.start (60);
    v.run (48000);
    const double im = v.voice().oscIm[0];
    v.run (32);
    EXPECT_NE (v.voice().oscIm[0], im);
    // Released, the bow stops with the key.
    Lro::noteOff (*v.engine, 60);
    v.run (9600);
    const double stopped = v.voice().oscIm[0];
    v.run (32);
    EXPECT_EQ (v.voice().oscIm[0], stopped);
}

} // namespace
