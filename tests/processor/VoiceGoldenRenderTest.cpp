#include "VoiceProcessorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

// Golden renders: the whole processor's output for a few fixed performances, reduced to a 64-bit FNV-1a
// hash over the bit patterns of every output sample. They pin the voice engine's output to the bit, so
// that work on its speed cannot change its sound.
//
// The constants were recorded once, from the straightforward engine, by running
//     LIRONDO4_PRINT_GOLDEN=1 lirondo4_tests --gtest_filter='*VoiceGoldenRender*'
// which prints each scenario's hash instead of checking it. They are never regenerated to make a
// failure pass: a mismatch means the output changed, and the change is what needs explaining.
// (The chain after the voices, chorus, reverb and limiter, is part of the hash too; a deliberate
// change there is the one reason to record them again.) They were recorded on x86-64 Linux with
// glibc's maths library; another library may round a transcendental function differently.

namespace
{

struct Fnv1a
{
    uint64_t value = 0xcbf29ce484222325ull;

    void add (const float* samples, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                value ^= (bits >> (8 * byte)) & 0xffu;
                value *= 0x100000001b3ull;
            }
        }
    }
};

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

struct GoldenCase
{
    const char* name;
    double rate;
    int block; // not a multiple of 32, so sub-blocks of every length occur
    Performance performance;
    std::vector<Setting> settings;
    uint64_t hash;
};

void PrintTo (const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int chord[8] = { 36, 43, 48, 55, 60, 64, 67, 72 };

void perform (SoundingHarness& host, const GoldenCase& c, Fnv1a& hash, float& peak)
{
    const int total = (int) (2.0 * c.rate);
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
        {
            const float* samples = host.buffer.getReadPointer (ch);
            hash.add (samples, n);
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::abs (samples[i]));
        }
    }
}

class VoiceGoldenRender : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P (VoiceGoldenRender, OutputMatchesRecordedHash)
{
    const GoldenCase& c = GetParam();
    SoundingHarness host (c.rate);
    for (const Setting& s : c.settings)
        host.setParam (s.row, s.value);

    Fnv1a hash;
    float peak = 0.0f;
    perform (host, c, hash, peak);

    EXPECT_GT (peak, 0.01f) << "the scenario must sound";
    const char* print = std::getenv ("LIRONDO4_PRINT_GOLDEN");
    if (print != nullptr && std::strcmp (print, "1") == 0)
    {
        std::cout << "golden " << c.name << " 0x" << std::hex << hash.value << "ull" << std::dec << std::endl;
        return;
    }
    EXPECT_EQ (hash.value, c.hash) << c.name << ": the output changed; never re-record to make this pass";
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
    Scenarios, VoiceGoldenRender,
    ::testing::Values (
        GoldenCase { "defaults3Lines48k", 48000.0, 256, Performance::held, {}, 0xff7b2a0e3d1c08c7ull },
        GoldenCase { "worst3Lines48k", 48000.0, 200, Performance::expressive, worstSettings (3.0f), 0xd662201e31f41012ull },
        GoldenCase { "worst2Lines96k", 96000.0, 333, Performance::expressive, worstSettings (2.0f), 0xfffc5fd324cd545dull },
        GoldenCase { "worst1Line44k", 44100.0, 200, Performance::expressive, worstSettings (1.0f), 0xcb6eac41897cb558ull },
        GoldenCase { "edgeRelease1Line44k",
                     44100.0,
                     128,
                     Performance::expressive,
                     { { Row::lines, 1.0f }, { Row::edge, 1.0f }, { Row::bite, 0.8f }, { Row::damp, 0.7f }, { Row::t60, 0.3f },
                       { Row::partials, 13.0f }, { Row::sieve, 5.0f }, { Row::pluck, 0.2f }, { Row::fGain, 12.0f } },
                     0x3dde20ad272c88f7ull },
        GoldenCase { "settingsSweep48k", 48000.0, 160, Performance::sweeping, { { Row::bow, 0.5f }, { Row::drift, 0.6f } }, 0xcf94f1b6eb3bdeefull },
        GoldenCase { "coupled2Lines48k",
                     48000.0,
                     96,
                     Performance::held,
                     { { Row::lines, 2.0f }, { Row::couple, 1.0f }, { Row::swirl, 1.0f }, { Row::tune2, -3.0f }, { Row::tune4, 4.0f },
                       { Row::morph, 0.5f }, { Row::morphTime, 800.0f }, { Row::bow, 0.4f } },
                     0xb88934b76eeac088ull }),
    [] (const ::testing::TestParamInfo<GoldenCase>& info) { return std::string (info.param.name); });

} // namespace
