#include "VoiceTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace VoiceTest;
namespace Row = Lro::Row;

struct PitchCase
{
    int note;
    float sampleRate;
};

void PrintTo (const PitchCase& c, std::ostream* os) { *os << "note " << c.note << " at " << c.sampleRate << " Hz"; }

// A struck line left to ring: its fundamental must sit on the key, the DC blocker's lead included.
class FreeRingingPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P (FreeRingingPitch, SoundsAtItsKeyWithinOneCent)
{
    const auto [note, sampleRate] = GetParam();
    auto engine = std::make_unique<Lro::VoiceEngine>();
    Lro::prepareVoices (*engine, sampleRate);
    Params params = steadyParams();
    params[Row::attack] = 1.0f;
    params[Row::decay] = 1.0f;
    params[Row::otLevel] = 0.05f; // a gentle strike keeps the saturator in its linear range
    const auto shape = defaultShape();

    Lro::noteOn (*engine, params.data(), note, 0.8f);
    // The strike and the loop's fast modes are gone after 30 ms; the window holds up to 200 periods.
    const auto skip = (size_t) (0.03f * sampleRate);
    const auto window = (size_t) (std::min (0.5, 200.0 / keyHz (note)) * sampleRate);
    const auto out = render (*engine, params, shape, (int) (skip + window));

    const double hz = peakFrequency (out.left, skip, window, sampleRate, keyHz (note));
    EXPECT_NEAR (centsBetween (hz, keyHz (note)), 0.0, 1.0) << "note " << note << " at " << sampleRate;
}

std::vector<PitchCase> pitchCases()
{
    std::vector<PitchCase> cases;
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
        for (int note : { 24, 33, 45, 57, 69, 81, 93, 105, 115 })
            cases.push_back ({ note, rate });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (NotesAndRates, FreeRingingPitch, ::testing::ValuesIn (pitchCases()),
                          [] (const testing::TestParamInfo<PitchCase>& info) {
                              return "note" + std::to_string (info.param.note) + "At" + std::to_string ((int) info.param.sampleRate);
                          });

// A bowed note drives the lines with the partial bank locked to the key: its spectral peaks are the
// harmonics of the key frequency.
TEST (VoicePitch, BowedPartialsSitOnKeyHarmonics)
{
    for (const PitchCase c : { PitchCase { 45, 48000.0f }, PitchCase { 69, 44100.0f }, PitchCase { 76, 96000.0f } })
    {
        auto engine = std::make_unique<Lro::VoiceEngine>();
        Lro::prepareVoices (*engine, c.sampleRate);
        Params params = steadyParams();
        params[Row::bow] = 1.0f;
        params[Row::partials] = 4.0f;
        params[Row::cutoff] = 16000.0f;
        params[Row::t60] = 0.4f; // the strike's own ringing has died away before the window
        const auto shape = defaultShape();

        Lro::noteOn (*engine, params.data(), c.note, 0.8f);
        const auto skip = (size_t) (0.6f * c.sampleRate);
        const auto window = (size_t) (0.4f * c.sampleRate);
        const auto out = render (*engine, params, shape, (int) (skip + window));

        for (int n = 1; n <= 4; ++n)
        {
            const double expected = keyHz (c.note) * n;
            const double hz = peakFrequency (out.left, skip, window, c.sampleRate, expected, 20.0);
            EXPECT_NEAR (centsBetween (hz, expected), 0.0, 1.0) << "note " << c.note << " partial " << n;
        }
    }
}

} // namespace
