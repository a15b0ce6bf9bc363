/*
 * Checks that applying a tone writes its table recipe into the parameter rows and both bar sets
 * and leaves everything else alone. Each case starts from a Sound filled with a marker value,
 * passes it to applyTone and compares the result through expectTone, so a missing write and a
 * stray one both show up. The same table serves the clamping test, which maps out-of-range indices
 * to the first or last entry. The last test pins the order of the name lists.
 */
#include "engine/sound/ShapeDefaults.h"
#include "engine/sound/Tones.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace
{
    using namespace Lro::Row;

    // Differs from every value in the table. It is stored and never computed with, so exact
    // comparison works.
    constexpr float untouched = 123.0f;

    struct ToneCase
    {
        int index;
        const char* name;
        float partialsRow, sieveRow, stretchRow, fGainRow;
        float fFreqRow, fWidthRow; // `untouched` when the tone brings no formant
        // A sample of the bars, not all of them; partials left out here are checked only for
        // rounding and for being equal in A and B.
        std::vector<std::pair<int, float>> bars; // (partial n, rounded amplitude)
    };

    // Entry order must match the tone index, because the clamping test looks cases up by position.
    // The Bowed amplitudes fit 1 / n rounded to hundredths: 1 / 8 = 0.125 becomes 0.13, which also
    // shows a half going up.
    const ToneCase toneCases[] = {
        { 0, "Soft", 6, 0, 0, 0, untouched, untouched,
          { { 1, 1.0f }, { 2, 0.55f }, { 3, 0.4f }, { 4, 0.3f }, { 5, 0.22f }, { 6, 0.16f }, { 7, 0.0f }, { 32, 0.0f } } },
        { 1, "Bowed", 20, 0, 0, 0, untouched, untouched,
          { { 1, 1.0f }, { 3, 0.33f }, { 8, 0.13f }, { 32, 0.03f } } },
        { 2, "Hollow", 20, 0, 0, 0, untouched, untouched,
          { { 1, 1.0f }, { 2, 0.0f }, { 3, 0.33f }, { 16, 0.0f }, { 31, 0.03f }, { 32, 0.0f } } },
        { 3, "Reed", 24, 0, 0, 12, 1500, 0.5f,
          { { 1, 1.0f }, { 2, 0.15f }, { 3, 0.58f }, { 4, 0.08f }, { 5, 0.45f }, { 6, 0.05f }, { 32, 0.01f } } },
        { 4, "Vowel", 24, 0, 0, 18, 550, 0.45f, { { 1, 1.0f }, { 2, 0.5f }, { 8, 0.13f } } },
        { 5, "Bell", 12, 0, 0.12f, 0, untouched, untouched, { { 1, 1.0f }, { 2, 0.71f }, { 4, 0.5f }, { 32, 0.18f } } },
        { 6, "Glass", 32, 0, 0.04f, 0, untouched, untouched, { { 1, 0.08f }, { 5, 0.08f }, { 6, 0.8f }, { 32, 0.8f } } },
        { 7, "Primes", 32, 4, 0, 0, untouched, untouched, { { 1, 0.7f }, { 17, 0.7f }, { 32, 0.7f } } },
    };

    struct Sound
    {
        float values[Lro::numParams];
        Lro::ShapeData shape;

        Sound()
        {
            std::fill (std::begin (values), std::end (values), untouched);
            std::fill (std::begin (shape.barsA), std::end (shape.barsA), untouched);
            // The opposite sign keeps the two sets different at the start, so the A-equals-B check
            // cannot pass on bars that nothing wrote.
            std::fill (std::begin (shape.barsB), std::end (shape.barsB), -untouched);
            std::fill (std::begin (shape.curveOT), std::end (shape.curveOT), untouched);
            std::fill (std::begin (shape.curveF), std::end (shape.curveF), untouched);
        }
    };

    void expectTone (const Sound& s, const ToneCase& t)
    {
        SCOPED_TRACE (t.name);
        EXPECT_EQ (s.values[partials], t.partialsRow);
        EXPECT_EQ (s.values[oddEven], 0.0f);
        EXPECT_EQ (s.values[sieve], t.sieveRow);
        EXPECT_FLOAT_EQ (s.values[stretch], t.stretchRow);
        EXPECT_EQ (s.values[fGain], t.fGainRow);
        // For a tone without a formant the table holds the marker here, so these two checks then
        // prove that frequency and width were left as they were. The gain row is still written, as
        // 0.
        EXPECT_FLOAT_EQ (s.values[fFreq], t.fFreqRow);
        EXPECT_FLOAT_EQ (s.values[fWidth], t.fWidthRow);

        // Partials count from 1 and bars from 0: partial 32 is barsA[31].
        for (const auto& [n, amplitude] : t.bars)
            EXPECT_FLOAT_EQ (s.shape.barsA[n - 1], amplitude) << "partial " << n;

        for (int i = 0; i < Lro::numBars; ++i)
            EXPECT_EQ (s.shape.barsA[i], s.shape.barsB[i]) << "bar " << i;
    }
}

TEST (Tone, EachToneWritesItsRecipeAndOnlyItsRows)
{
    for (const auto& t : toneCases)
    {
        Sound s;
        Lro::applyTone (s.values, s.shape, t.index);
        expectTone (s, t);

        // fFreq and fWidth are exempt here because only some tones write them; expectTone has
        // already checked them for both kinds.
        const std::set<int> written { partials, oddEven, stretch, sieve, fFreq, fGain, fWidth };
        for (int row = 0; row < Lro::numParams; ++row)
        {
            if (! written.count (row))
            {
                EXPECT_EQ (s.values[row], untouched) << t.name << " row " << row;
            }
        }

        for (int i = 0; i < 2 * Lro::curvePoints; ++i)
        {
            EXPECT_EQ (s.shape.curveOT[i], untouched);
            EXPECT_EQ (s.shape.curveF[i], untouched);
        }
    }
}

TEST (Tone, BarsAreRoundedToHundredthsHalvesAwayFromZero)
{
    for (const auto& t : toneCases)
    {
        Sound s;
        Lro::applyTone (s.values, s.shape, t.index);

        for (int i = 0; i < Lro::numBars; ++i)
        {
            // 0.55f * 100 need not be exactly 55, hence the tolerance. An unrounded 0.125 would
            // give 12.5 and miss by half a unit.
            const float hundredths = s.shape.barsA[i] * 100.0f;
            EXPECT_NEAR (hundredths, std::round (hundredths), 1e-3f) << t.name << " bar " << i;
        }
    }
}

TEST (Tone, IndexOutsideTheListIsClamped)
{
    // The integer limits make sure that clamping does no arithmetic on the index that could
    // overflow.
    const std::pair<int, int> cases[] = { { -1, 0 }, { -3, 0 }, { INT_MIN, 0 }, { 8, 7 }, { 12, 7 }, { INT_MAX, 7 } };

    for (const auto& [index, expected] : cases)
    {
        Sound s;
        Lro::applyTone (s.values, s.shape, index);
        SCOPED_TRACE (index);
        expectTone (s, toneCases[expected]);
    }
}

TEST (Tone, NamesAreInToneOrderAndBuiltOnce)
{
    const juce::StringArray tones { "Soft", "Bowed", "Hollow", "Reed", "Vowel", "Bell", "Glass", "Primes" };
    const juce::StringArray characters { "Any", "Pluck", "Bowed", "Pad", "Bell", "Bass", "Lead", "Wild" };

    EXPECT_EQ (Lro::toneNames(), tones);
    EXPECT_EQ (Lro::characterNames(), characters);
    // Equal addresses mean that each call returns a reference to one lasting list instead of
    // building a new one.
    EXPECT_EQ (&Lro::toneNames(), &Lro::toneNames());
    EXPECT_EQ (&Lro::characterNames(), &Lro::characterNames());
}
