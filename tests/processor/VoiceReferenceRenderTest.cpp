#include "VoiceProcessorSupport.h"

#include "engine/simd/SimdLevel.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

// Reference renders: the whole processor's output for a few fixed performances, compared with renders
// recorded once (24-bit WAV files in reference/). The difference must stay 80 dB below the reference's
// level: maths functions may differ in their last bits between builds and kernels, which moves a
// long note's phase a little, while a real change of the sound (a late note, a different gain, a
// lost line) differs by -40 dB or more.
//
// The files were first recorded from the engine whose output the earlier bit-exact hashes pinned, and
// recorded again when a held note's loop gain began to make up for what the DC blocker and the read take
// from its fundamental (its sustain then follows the Sustain knob). After a deliberate change of the
// sound, and only then, record them again with
//     LIRONDO4_RECORD_REFERENCE=1 lirondo4_tests --gtest_filter='*VoiceReferenceRender*'
// which writes each scenario's file instead of checking it, and say in the commit why the sound changed.
// They are never recorded again to make a failure pass.

namespace
{

enum class Performance
{
    held,       // the chord held throughout
    expressive, // bend and mod-wheel sweeps, half the chord released, more notes that steal
    sweeping,   // the chord held while the settings a voice's set-up depends on keep changing
};

struct Setting
{
    int row;
    float value;
};

struct ReferenceCase
{
    const char* name;
    double rate;
    int block; // not a multiple of 32, so sub-blocks of every length occur
    Performance performance;
    std::vector<Setting> settings;
};

void PrintTo (const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int chord[8] = { 36, 43, 48, 55, 60, 64, 67, 72 };

constexpr double renderSeconds = 2.0;

juce::AudioBuffer<float> perform (SoundingHarness& host, const ReferenceCase& c)
{
    const int total = (int) (renderSeconds * c.rate);
    juce::AudioBuffer<float> out (2, total);
    const int blocks = (total + c.block - 1) / c.block;
    for (int b = 0; b < blocks; ++b)
    {
        const int n = std::min (c.block, total - b * c.block);
        if (b == 0)
            for (int v = 0; v < 8; ++v)
                host.noteOn (chord[v], 70 + 7 * v, (5 * v) % n);

        if (c.performance == Performance::expressive && b > 0)
        {
            // A bend that sweeps down and up over the two seconds, the wheel rising in steps.
            const int bend = (int) (8192.0 + 8191.0 * std::sin (0.05 * b));
            host.midi.addEvent (juce::MidiMessage::pitchWheel (1, std::clamp (bend, 0, 16383)), n / 2);
            if (b % 8 == 0)
                host.controller (1, std::min (127, b / 2), n / 3);
            if (b == blocks / 2)
                for (int v = 0; v < 8; v += 2)
                    host.noteOff (chord[v], n - 1);
            if (b == blocks / 2 + 3)
                host.noteOn (79, 110, 1);
            if (b == blocks / 2 + 6)
                host.noteOn (100, 100, 2); // a loop shorter than a sub-block

        }

        if (c.performance == Performance::sweeping && b % 10 == 5)
        {
            // One setting changes per step, so each is seen changing on its own.
            namespace Row = Lro::Row;
            const int step = b / 10;
            const float v = (float) (step / 13);
            switch (step % 13)
            {
                case 0: host.setParam (Row::lines, 1.0f + std::fmod (v, 3.0f)); break;
                case 1: host.setParam (Row::damp, 0.1f + 0.15f * v); break;
                case 2: host.setParam (Row::t60, 0.3f + 2.0f * v); break;
                case 3: host.setParam (Row::lineWidth, 0.2f * v); break;
                case 4: host.setParam (Row::driftRate, 0.5f + v); break;
                case 5: host.setParam (Row::stretch, 0.02f * (v + 1.0f)); break;
                case 6: host.setParam (Row::tilt, -6.0f + 3.0f * v); break;
                case 7: host.setParam (Row::pluck, 0.07f * (v + 1.0f)); break;
                case 8: host.setParam (Row::sieve, 1.0f + v); break;
                case 9: host.setParam (Row::seed, 2.0f + v); break;
                case 10: host.setParam (Row::partials, 5.0f + 6.0f * v); break;
                case 11: host.setParam (Row::couple, std::fmod (v, 2.0f) * 0.6f); break;
                default:
                    host.noteOff (chord[(int) v], 0);
                    host.noteOn (chord[(int) v] + 12, 90, 3);
                    break;
            }
        }

        host.run (n);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * c.block, host.buffer, ch, 0, n);
    }
    return out;
}

juce::File referenceFile (const ReferenceCase& c)
{
    return juce::File (LIRONDO4_REFERENCE_RENDERS).getChildFile (juce::String (c.name) + ".wav");
}

bool recording()
{
    const char* record = std::getenv ("LIRONDO4_RECORD_REFERENCE");
    return record != nullptr && std::strcmp (record, "1") == 0;
}

void writeReference (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool readReference (const juce::File& file, juce::AudioBuffer<float>& audio, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels != 2)
        return false;
    rate = reader->sampleRate;
    audio.setSize (2, (int) reader->lengthInSamples);
    return reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
}

double rms (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>* minus)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const double x = audio.getSample (ch, i) - (minus != nullptr ? minus->getSample (ch, i) : 0.0f);
            sum += x * x;
        }
    return std::sqrt (sum / (2.0 * audio.getNumSamples()));
}

// Every scenario runs with the kernels of every instruction set this processor has.
class VoiceReferenceRender : public ::testing::TestWithParam<std::tuple<ReferenceCase, Lro::SimdLevel>>
{
protected:
    void SetUp() override
    {
        if (! Lro::useSimdLevel (std::get<1> (GetParam())))
            GTEST_SKIP() << "this processor has no " << Lro::simdLevelName (std::get<1> (GetParam()));
    }
    void TearDown() override { Lro::useSimdLevel (Lro::startupSimdLevel()); }
};

TEST_P (VoiceReferenceRender, OutputMatchesTheReferenceWithin80Db)
{
    const ReferenceCase& c = std::get<0> (GetParam());
    if (recording() && std::get<1> (GetParam()) != Lro::SimdLevel::sse2)
        GTEST_SKIP() << "references are recorded with the baseline kernels";
    SoundingHarness host (c.rate);
    for (const Setting& s : c.settings)
        host.setParam (s.row, s.value);
    const auto out = perform (host, c);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.01f) << "the scenario must sound";

    const juce::File file = referenceFile (c);
    if (recording())
    {
        writeReference (file, out, c.rate);
        return;
    }

    juce::AudioBuffer<float> reference;
    double rate = 0.0;
    ASSERT_TRUE (readReference (file, reference, rate)) << file.getFullPathName() << " is missing or unreadable";
    ASSERT_EQ (rate, c.rate);
    ASSERT_EQ (reference.getNumSamples(), out.getNumSamples());
    const double level = rms (reference, nullptr);
    const double differenceDb = 20.0 * std::log10 (rms (out, &reference) / level + 1.0e-30);
    RecordProperty ("differenceDb", std::to_string (differenceDb));
    EXPECT_LT (differenceDb, -80.0) << c.name << ": the output differs from its reference (level "
                                    << 20.0 * std::log10 (level) << " dBFS); never record it again to make this pass";
}

namespace Row = Lro::Row;

// Everything that makes the per-sample loop work hardest: every partial, the bow, taps driven by the
// envelope and both shape LFOs, swirl, coupling, edge, bite, vibrato, glide and breath.
std::vector<Setting> worstSettings (float lines)
{
    return { { Row::lines, lines },   { Row::partials, 32.0f }, { Row::bow, 1.0f },     { Row::move2, 1.0f },
             { Row::move3, 1.5f },    { Row::move4, 2.0f },     { Row::lfoAAmt, 0.6f }, { Row::lfoBAmt, 0.4f },
             { Row::swirl, 0.6f },    { Row::couple, 0.5f },    { Row::edge, 0.4f },    { Row::bite, 0.3f },
             { Row::vibDepth, 40.0f }, { Row::vibDelay, 0.0f }, { Row::glide, 200.0f }, { Row::noise, 0.6f },
             { Row::t60, 3.0f },      { Row::damp, 0.3f },      { Row::stretch, 0.02f } };
}

INSTANTIATE_TEST_SUITE_P (
    Scenarios, VoiceReferenceRender,
    ::testing::Combine (::testing::Values (
        ReferenceCase { "defaults3Lines48k", 48000.0, 256, Performance::held, {} },
        ReferenceCase { "worst3Lines48k", 48000.0, 200, Performance::expressive, worstSettings (3.0f) },
        ReferenceCase { "worst2Lines96k", 96000.0, 333, Performance::expressive, worstSettings (2.0f) },
        ReferenceCase { "worst1Line44k", 44100.0, 200, Performance::expressive, worstSettings (1.0f) },
        ReferenceCase { "edgeRelease1Line44k",
                     44100.0,
                     128,
                     Performance::expressive,
                     { { Row::lines, 1.0f }, { Row::edge, 1.0f }, { Row::bite, 0.8f }, { Row::damp, 0.7f }, { Row::t60, 0.3f },
                       { Row::partials, 13.0f }, { Row::sieve, 5.0f }, { Row::pluck, 0.2f }, { Row::fGain, 12.0f } } },
        ReferenceCase { "settingsSweep48k", 48000.0, 160, Performance::sweeping, { { Row::bow, 0.5f }, { Row::drift, 0.6f } } },
        ReferenceCase { "coupled2Lines48k",
                     48000.0,
                     96,
                     Performance::held,
                     { { Row::lines, 2.0f }, { Row::couple, 1.0f }, { Row::swirl, 1.0f }, { Row::tune2, -3.0f }, { Row::tune4, 4.0f },
                       { Row::morph, 0.5f }, { Row::morphTime, 800.0f }, { Row::bow, 0.4f } } }),
                        ::testing::ValuesIn (Lro::allSimdLevels)),
    [] (const ::testing::TestParamInfo<std::tuple<ReferenceCase, Lro::SimdLevel>>& info) {
        return std::string (std::get<0> (info.param).name) + "_" + Lro::simdLevelName (std::get<1> (info.param));
    });

} // namespace
