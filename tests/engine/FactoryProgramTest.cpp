#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/ShapeDefaults.h"
#include "engine/sound/Tones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    using namespace Lro::Row;

    struct ProgramCase
    {
        const char* name;
        int tone;
        std::vector<std::pair<int, float>> values; // spot rows, from the overrides and from the tone
    };

    const ProgramCase programCases[] = {
        { "Twin Lines", 0, { { level, 0.77f }, { lines, 3 }, { t60, 20 }, { vR, 1500 }, { partials, 6 }, { fFreq, 1200 } } },
        { "Edge Bow", 1, { { level, 0.67f }, { bow, 0.55f }, { vA, 250 }, { mix, 0.35f }, { partials, 20 } } },
        { "Swirl Pad", 2, { { level, 0.41f }, { move4, 1.2f }, { mA, 1500 }, { cutoff, 2500 }, { partials, 20 } } },
        { "Glass Pluck", 6, { { level, 2.32f }, { damp, 0 }, { vS, 0 }, { cutoff, 9000 }, { stretch, 0.04f }, { partials, 32 } } },
        { "Growl Bass", 3, { { partials, 24 }, { fGain, 12 }, { fFreq, 1500 }, { fWidth, 0.5f }, { cutoff, 1400 },
                             { envAmt, 2 }, { vS, 0.85f }, { master, 0.8f } } },
        { "Drift Choir", 4, { { level, 0.26f }, { driftRate, 0.3f }, { spread, 12 }, { fGain, 18 }, { fFreq, 550 }, { fWidth, 0.45f } } },
        { "Wild Lead", 7, { { level, 1.34f }, { glide, -100 }, { glideTime, 120 }, { res, 0.3f }, { sieve, 4 }, { partials, 32 } } },
        { "Bell Ring", 5, { { level, 1.05f }, { damp, 0.03f }, { vD, 6000 }, { stretch, 0.12f }, { partials, 12 } } },
        { "Init", 0, { { lines, 1 }, { spread, 0 }, { drift, 0 } } },
    };
}

TEST (FactoryProgram, NineProgramsWithTheirNamesTonesAndValues)
{
    const auto& programs = Lro::factoryPrograms();
    ASSERT_EQ (programs.size(), std::size (programCases));

    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& p = programs[i];
        const auto& expected = programCases[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (p.name, expected.name);
        EXPECT_EQ (p.tone, expected.tone);

        for (const auto& [row, value] : expected.values)
            EXPECT_EQ (p.values[row], value) << Lro::paramSpecs[row].id;
    }
}

TEST (FactoryProgram, EveryProgramHasEqualSpectraFlatCurvesAndDefaultMaster)
{
    const auto flat = Lro::initShapeData();

    for (const auto& p : Lro::factoryPrograms())
    {
        SCOPED_TRACE (p.name);
        EXPECT_EQ (p.values[master], 0.8f);
        EXPECT_EQ (0, std::memcmp (p.shape.barsA, p.shape.barsB, sizeof (p.shape.barsA)));
        EXPECT_EQ (0, std::memcmp (p.shape.curveOT, flat.curveOT, sizeof (flat.curveOT)));
        EXPECT_EQ (0, std::memcmp (p.shape.curveF, flat.curveF, sizeof (flat.curveF)));

        float toneValues[Lro::numParams] {};
        auto toneShape = flat;
        Lro::applyTone (toneValues, toneShape, p.tone);
        EXPECT_EQ (0, std::memcmp (p.shape.barsA, toneShape.barsA, sizeof (toneShape.barsA)));
    }
}

TEST (FactoryProgram, InitIsTheTableDefaultsWithOneStillLine)
{
    const auto& init = Lro::factoryPrograms().back();
    ASSERT_EQ (init.name, "Init");

    for (int row = 0; row < Lro::numParams; ++row)
    {
        const float expected = row == lines ? 1.0f : (row == spread || row == drift) ? 0.0f : Lro::paramSpecs[row].def;
        EXPECT_EQ (init.values[row], expected) << Lro::paramSpecs[row].id;
    }
}

TEST (FactoryProgram, UnknownNamesFallBackToToneZeroAndRowZero)
{
    const Lro::ParamOverride overrides[] = { { "noSuchParameter", 17.0f }, { "cutoff", 99999.0f }, { "cutoff", 500.0f },
                                             { "level", -3.0f } };
    const auto p = Lro::makeFactoryProgram ("Test", "soft", overrides); // tone names are case-sensitive

    EXPECT_EQ (p.name, "Test");
    EXPECT_EQ (p.tone, 0);
    EXPECT_EQ (p.values[partials], 17.0f); // the unknown identifier lands on row 0, after the tone
    EXPECT_EQ (p.values[cutoff], 500.0f);  // overrides apply in list order
    EXPECT_EQ (p.values[level], -3.0f);    // and are not clamped
    EXPECT_EQ (p.shape.barsA[1], 0.55f);
    EXPECT_EQ (p.shape.barsB[6], 0.0f);
}

TEST (FactoryProgram, ListIsBuiltOnce)
{
    EXPECT_EQ (&Lro::factoryPrograms(), &Lro::factoryPrograms());
    EXPECT_EQ (Lro::factoryPrograms().front().name, "Twin Lines");
}

TEST (ShapeDefaults, SoftSpectrumHollowSawAndFlatCurves)
{
    const auto shape = Lro::initShapeData();
    const float softBars[] = { 1.0f, 0.55f, 0.4f, 0.3f, 0.22f, 0.16f };

    for (int i = 0; i < Lro::numBars; ++i)
    {
        const int n = i + 1;
        EXPECT_EQ (shape.barsA[i], i < 6 ? softBars[i] : 0.0f) << n;
        EXPECT_FLOAT_EQ (shape.barsB[i], (n % 2 == 1 ? 1.0f : 0.15f) / (float) n) << n;
    }

    EXPECT_FLOAT_EQ (shape.barsB[1], 0.075f);
    EXPECT_FLOAT_EQ (shape.barsB[31], 0.0046875f);

    for (int p = 0; p < Lro::curvePoints; ++p)
    {
        EXPECT_EQ (shape.curveOT[2 * p], (float) (p - 5));
        EXPECT_EQ (shape.curveF[2 * p], (float) (p - 5));
        EXPECT_EQ (shape.curveOT[2 * p + 1], 0.0f);
        EXPECT_EQ (shape.curveF[2 * p + 1], 0.0f);
    }
}
