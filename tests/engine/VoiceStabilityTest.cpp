#include "VoiceTestSupport.h"

#include "engine/voice/LoopResponse.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

namespace
{
using namespace VoiceTest;
namespace Row = Lro::Row;

constexpr float twoPi = 6.28318530717958647692f;

// Magnitude of the loss filter at w.
float lossMagnitude (float damp, float w) { return (1.0f - damp) / std::sqrt (1.0f - 2.0f * damp * std::cos (w) + damp * damp); }

// Linear model of one loop: integer delay, loss filter, DC blocker and gain. After an impulse, returns
// the loop's peak over the last tenth of `total` samples divided by its peak over the second tenth.
double modelGrowth (int note, float sampleRate, float damp, float gain, int total)
{
    const float f = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
    const int length = std::max (3, (int) std::lround (sampleRate / f));
    const float pole = 1.0f - 10.0f * 3.14159265f / sampleRate;
    std::vector<float> ring ((size_t) length, 0.0f);
    ring[0] = 1.0f;
    float loss = 0.0f, dcIn = 0.0f, dcOut = 0.0f;
    double first = 0.0, last = 0.0;
    for (int i = 0; i < total; ++i)
    {
        float& slot = ring[(size_t) (i % length)];
        loss = damp * loss + (1.0f - damp) * slot;
        const float y = loss - dcIn + pole * dcOut;
        dcIn = loss;
        dcOut = y;
        slot = y * gain;
        if (i >= total / 10 && i < total / 5)
            first = std::max (first, (double) std::abs (y));
        if (i >= total - total / 10)
            last = std::max (last, (double) std::abs (y));
    }
    return last / first;
}

// The gain that divides the decay per trip by the loss filter's magnitude at the fundamental lets a low
// mode grow on high notes, because the DC blocker's lead and the loss filter's low-frequency gain meet
// there; the limited gain keeps every mode decaying.
TEST (VoiceLoopGain, UncorrectedGainGrowsLimitedGainDecays)
{
    struct Case { int note; float damp; };
    for (const Case c : { Case { 110, 0.06f }, Case { 120, 0.06f }, Case { 80, 0.7f }, Case { 100, 0.3f } })
    {
        const float sr = 48000.0f;
        const float f = 440.0f * std::exp2 ((float) (c.note - 69) / 12.0f);
        const float w = twoPi * f / sr;
        const float decay = std::pow (10.0f, -3.0f * (sr / f) / (30.0f * sr));
        const float mag = lossMagnitude (c.damp, w);
        const float pole = 1.0f - 10.0f * 3.14159265f / sr;
        const float length = (float) std::max (3, (int) std::lround (sr / f));
        const int samples = 24000;

        EXPECT_GT (modelGrowth (c.note, sr, c.damp, decay / mag, samples), 10.0) << "note " << c.note;
        EXPECT_LT (modelGrowth (c.note, sr, c.damp, Lro::limitLoopGain (decay / mag, length, Lro::makeLoopLimit (c.damp, pole, 60.0f, sr)), samples), 1.0)
            << "note " << c.note;
    }
}

TEST (VoiceLoopGain, KeepsTheDecayGainWhereTheLoopIsStable)
{
    const float sr = 48000.0f;
    const float pole = 1.0f - 10.0f * 3.14159265f / sr;
    for (int note : { 24, 36, 45, 57 })
    {
        const float f = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
        const float decay = std::pow (10.0f, -3.0f * (sr / f) / (30.0f * sr));
        const float mag = lossMagnitude (0.06f, twoPi * f / sr);
        EXPECT_EQ (Lro::limitLoopGain (decay / mag, sr / f, Lro::makeLoopLimit (0.06f, pole, 60.0f, sr)), decay / mag) << "note " << note;
    }
}

TEST (VoiceLoopGain, PeakMagnitudeMatchesADenseScan)
{
    for (float sr : { 22050.0f, 48000.0f, 192000.0f })
        for (float damp : { 0.0f, 0.06f, 0.3f, 0.7f })
            for (float seconds : { 0.0f, 0.6f })
            {
                const float pole = 1.0f - 10.0f * 3.14159265f / sr;
                const float radius = seconds > 0.0f ? std::pow (10.0f, -3.0f / (seconds * sr)) : 1.0f;
                const std::complex<double> one (1.0, 0.0);
                double best = 0.0;
                for (int i = 0; i <= 100000; ++i)
                {
                    // Dense near w = 0, where the low peaks sit.
                    const double w = 3.14159265358979 * std::pow ((double) i / 100000.0, 3.0);
                    const std::complex<double> zInv = std::polar (1.0 / radius, -w);
                    const double loss = std::abs ((1.0 - damp) / (one - (double) damp * zInv));
                    const double dc = std::abs ((one - zInv) / (one - (double) pole * zInv));
                    best = std::max (best, loss * dc);
                }
                EXPECT_NEAR (Lro::peakLoopMagnitude (damp, pole, radius), best, 2.0e-6) << damp << " at " << sr;
            }
}

// Peak of the newest period, and at least of the newest 50 ms (the slowest low mode), written into a line.
float recentPeak (const Lro::DelayLine& line, int note, float sampleRate)
{
    const int span = std::min (Lro::lineLength, std::max ((int) (sampleRate / keyHz (note)) + 64, (int) (0.05f * sampleRate)));
    float peak = 0.0f;
    for (int i = 1; i <= span; ++i)
        peak = std::max (peak, std::abs (line.buffer[(size_t) ((line.writePos - i) & Lro::lineMask)]));
    return peak;
}

void renderSamples (Lro::VoiceEngine& engine, const Params& params, const Lro::ShapeData& shape, int samples)
{
    float left[256], right[256];
    for (int done = 0; done < samples; done += 256)
        Lro::renderVoices (engine, params.data(), shape, left, right, std::min (256, samples - done));
}

struct LoopCase
{
    float damp;
    float sampleRate;
};

void PrintTo (const LoopCase& c, std::ostream* os) { *os << "damp " << c.damp << " at " << c.sampleRate << " Hz"; }

std::string loopCaseName (const testing::TestParamInfo<LoopCase>& info)
{
    return "damp" + std::to_string (juce::roundToInt (info.param.damp * 100.0f)) + "At" + std::to_string ((int) info.param.sampleRate);
}

std::vector<LoopCase> loopCases (std::initializer_list<float> damps, std::initializer_list<float> rates)
{
    std::vector<LoopCase> cases;
    for (float damp : damps)
        for (float rate : rates)
            cases.push_back ({ damp, rate });
    return cases;
}

// After note-off every note at every rate dies away and frees its voice within the release bound.
class ReleasedNotes : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P (ReleasedNotes, DieOutAndFreeTheirVoice)
{
    const auto [damp, sr] = GetParam();
    const auto shape = defaultShape();
    Params params = defaultParams();
    params[Row::lines] = 1.0f; // the lines are independent without coupling: one shows the loop
    params[Row::damp] = damp;
    params[Row::vR] = 200.0f;
    const float releaseSamples = params[Row::vR] / 1000.0f * sr;
    // e^(-4.6 / releaseSamples) per sample takes a full level below 1e-5 in 2.5 releases.
    const int bound = (int) std::ceil (std::log (1.0e5f) / 4.6f * releaseSamples) + Lro::subBlockLength + 1;

    auto engine = std::make_unique<Lro::VoiceEngine>();
    Lro::prepareVoices (*engine, sr);
    for (int note = 0; note < 128; ++note)
    {
        Lro::noteOn (*engine, params.data(), note, 0.9f);
        Lro::Voice& voice = engine->voices[0];
        renderSamples (*engine, params, shape, (int) (0.1f * sr));
        const float atRelease = recentPeak (voice.delayLines[0], note, sr);
        Lro::noteOff (*engine, note);

        int rendered = 0;
        float left[32], right[32];
        while (voice.active && rendered <= bound)
        {
            Lro::renderVoices (*engine, params.data(), shape, left, right, 32);
            rendered += 32;
        }
        EXPECT_FALSE (voice.active) << "note " << note;
        EXPECT_LE (rendered, bound) << "note " << note;
        // 0.5 s of release at the 0.6 s decay leaves -50 dB; allow -30 dB for the strike's own tail.
        EXPECT_LE (recentPeak (voice.delayLines[0], note, sr), 0.03f * atRelease + 1.0e-6f) << "note " << note;
    }
}

INSTANTIATE_TEST_SUITE_P (DampingsAndRates, ReleasedNotes,
                          ::testing::ValuesIn (loopCases ({ 0.06f, 0.7f }, { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })),
                          loopCaseName);

// Swirl and coupling feed the loops around their filters; a released note must still die with them on.
TEST (VoiceStability, ReleasedNotesDieOutWithSwirlAndCoupling)
{
    const auto shape = defaultShape();
    for (float sr : { 22050.0f, 48000.0f })
        for (const auto& [swirl, couple] : { std::pair { 1.0f, 0.0f }, std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 1.0f } })
        {
            Params params = defaultParams();
            params[Row::swirl] = swirl;
            params[Row::couple] = couple;
            params[Row::t60] = 0.3f; // the shortest loops take the full swirl and coupling
            params[Row::vR] = 20000.0f; // the voice outlives the test: the lines alone must fall silent
            for (int note = 0; note < 128; note += 7)
            {
                auto engine = std::make_unique<Lro::VoiceEngine>();
                Lro::prepareVoices (*engine, sr);
                Lro::noteOn (*engine, params.data(), note, 0.9f);
                renderSamples (*engine, params, shape, (int) (0.1f * sr));
                const Lro::Voice& voice = engine->voices[0];
                float atRelease = 0.0f;
                for (const auto& line : voice.delayLines)
                    atRelease = std::max (atRelease, recentPeak (line, note, sr));
                Lro::noteOff (*engine, note);
                renderSamples (*engine, params, shape, (int) (0.6f * sr));
                for (const auto& line : voice.delayLines)
                    EXPECT_LE (recentPeak (line, note, sr), 0.03f * atRelease + 1.0e-6f)
                        << "note " << note << " at " << sr << " swirl " << swirl << " couple " << couple;
            }
        }
}

// A held note without edge decays: every mode of its loop.
class HeldNotes : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P (HeldNotes, DecayWithoutEdge)
{
    const auto [damp, sr] = GetParam();
    const auto shape = defaultShape();
    Params params = defaultParams();
    params[Row::lines] = 1.0f;
    params[Row::damp] = damp;
    params[Row::t60] = 1.0f;

    auto engine = std::make_unique<Lro::VoiceEngine>();
    Lro::prepareVoices (*engine, sr);
    for (int note = 0; note < 128; note += 3)
    {
        Lro::noteOn (*engine, params.data(), note, 0.9f);
        const Lro::DelayLine& line = engine->voices[0].delayLines[0];
        renderSamples (*engine, params, shape, (int) (0.25f * sr));
        const float early = recentPeak (line, note, sr);
        renderSamples (*engine, params, shape, (int) (1.75f * sr));
        // Every mode dies within twice t60, so 1.75 s leaves at most about -50 dB.
        EXPECT_LT (recentPeak (line, note, sr), 0.1f * early + 1.0e-6f) << "note " << note;
        Lro::silenceVoices (*engine);
    }
}

INSTANTIATE_TEST_SUITE_P (DampingsAndRates, HeldNotes,
                          ::testing::ValuesIn (loopCases ({ 0.0f, 0.06f, 0.7f }, { 48000.0f, 96000.0f })), loopCaseName);

bool allFinite (const Stereo& out)
{
    for (size_t i = 0; i < out.left.size(); ++i)
        if (! std::isfinite (out.left[i]) || ! std::isfinite (out.right[i]))
            return false;
    return true;
}

// Extreme and random parameter sets and shapes: a chord with a release stays finite.
TEST (VoiceStability, ExtremeAndRandomSettingsStayFinite)
{
    std::vector<Params> paramSets;
    Params lows {}, highs {}, mixed {};
    for (int row = 0; row < Lro::numParams; ++row)
    {
        lows[(size_t) row] = Lro::paramSpecs[row].min;
        highs[(size_t) row] = Lro::paramSpecs[row].max;
        mixed[(size_t) row] = row % 2 == 0 ? Lro::paramSpecs[row].min : Lro::paramSpecs[row].max;
    }
    paramSets.insert (paramSets.end(), { lows, highs, mixed });
    Params zeroWidth = highs;
    zeroWidth[Row::fWidth] = 0.0f;
    zeroWidth[Row::sieve] = 4.0f;
    paramSets.push_back (zeroWidth);

    std::mt19937 rng (1234);
    for (int set = 0; set < 12; ++set)
    {
        Params p {};
        for (int row = 0; row < Lro::numParams; ++row)
            p[(size_t) row] = std::uniform_real_distribution<float> (Lro::paramSpecs[row].min, Lro::paramSpecs[row].max) (rng);
        paramSets.push_back (p);
    }

    std::vector<Lro::ShapeData> shapes { defaultShape() };
    Lro::ShapeData wild = defaultShape();
    for (int n = 0; n < Lro::numBars; ++n)
    {
        wild.barsA[n] = n % 3 == 0 ? 1000.0f : -2.0f;
        wild.barsB[n] = 0.0f;
    }
    for (int k = 0; k < 2 * Lro::curvePoints; ++k)
    {
        wild.curveOT[k] = k % 4 == 0 ? 0.0f : 40.0f; // coincident x and out-of-range y
        wild.curveF[k] = -40.0f;
    }
    shapes.push_back (wild);

    for (const auto& shape : shapes)
        for (size_t i = 0; i < paramSets.size(); ++i)
        {
            for (float sr : { 22050.0f, 96000.0f })
            {
                auto engine = std::make_unique<Lro::VoiceEngine>();
                Lro::prepareVoices (*engine, sr);
                const Params& params = paramSets[i];
                for (int note : { 0, 40, 64, 100, 127 })
                    Lro::noteOn (*engine, params.data(), note, note == 64 ? 1.0f : 0.3f);
                engine->modWheel.store (1.0f);
                engine->bend.store (-1.0f);
                const auto held = render (*engine, params, shape, (int) (0.15f * sr));
                for (int note : { 0, 40, 64, 100, 127 })
                    Lro::noteOff (*engine, note);
                const auto released = render (*engine, params, shape, (int) (0.1f * sr));
                EXPECT_TRUE (allFinite (held) && allFinite (released)) << "set " << i << " at " << sr;
            }
        }
}

} // namespace
