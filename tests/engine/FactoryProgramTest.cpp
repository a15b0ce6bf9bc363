/*
 * Rebuilds the factory programs from their written definition and compares them with what the
 * engine hands out. Two tables hold the expectation: the rows each tone writes, and each program's
 * tone and overrides. The first test lays both over the parameter table's defaults and checks each
 * value of each program. Further tests cover the shape data, the closing Init program, the
 * fallbacks for unknown names and the single construction of the list. The last test pins the
 * default spectra and curves that the shape checks start from.
 */
#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/ShapeDefaults.h"
#include "engine/sound/Tones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    using namespace Lro::Row;

    using Overrides = std::vector<std::pair<const char*, float>>;

    // The rows a tone writes: partials, odd/even, set, metal and boost always, the formant's centre and
    // width only when the tone brings a formant.
    struct ToneRows
    {
        const char* name;
        Overrides rows;
    };

    // Looked up by tone number, so the position of an entry matters: Wild Lead has tone 7 and
    // therefore takes the last entry, Primes. Reordering this list silently changes what the
    // programs are compared with.
    const ToneRows toneRows[] = {
        { "Soft", { { "partials", 6 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0 }, { "fGain", 0 } } },
        { "Bowed", { { "partials", 20 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0 }, { "fGain", 0 } } },
        { "Hollow", { { "partials", 20 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0 }, { "fGain", 0 } } },
        { "Reed", { { "partials", 24 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0 }, { "fGain", 12 },
                    { "fFreq", 1500 }, { "fWidth", 0.5f } } },
        { "Vowel", { { "partials", 24 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0 }, { "fGain", 18 },
                     { "fFreq", 550 }, { "fWidth", 0.45f } } },
        { "Bell", { { "partials", 12 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0.12f }, { "fGain", 0 } } },
        { "Glass", { { "partials", 32 }, { "oddEven", 0 }, { "sieve", 0 }, { "stretch", 0.04f }, { "fGain", 0 } } },
        { "Primes", { { "partials", 32 }, { "oddEven", 0 }, { "sieve", 4 }, { "stretch", 0 }, { "fGain", 0 } } },
    };

    // The nine programs as the instrument's documentation lists them: name, tone and overrides.
    struct ProgramCase
    {
        const char* name;
        int tone;
        Overrides overrides;
    };

    // Same order as the engine's list, because the test pairs the two by index. Values are written
    // as float literals of the same precision as the engine's, which allows exact comparison
    // without a tolerance.
    const ProgramCase programCases[] = {
        { "Twin Lines", 0, { { "level", 0.77f }, { "lines", 3 }, { "spread", 9 }, { "drift", 0.25f }, { "tunnel", 12 },
                             { "lfoAAmt", 0.08f }, { "t60", 20 }, { "vR", 1500 }, { "mix", 0.3f } } },
        { "Edge Bow", 1, { { "level", 0.67f }, { "bow", 0.55f }, { "track", 0.8f }, { "t60", 4 }, { "edge", 0.55f },
                           { "bite", 0.2f }, { "lines", 2 }, { "spread", 7 }, { "couple", 0.15f }, { "swirl", 0.1f },
                           { "drift", 0.3f }, { "vA", 250 }, { "vR", 1200 }, { "mix", 0.35f } } },
        { "Swirl Pad", 2, { { "level", 0.41f }, { "bow", 0.7f }, { "track", 1 }, { "swirl", 0.45f }, { "drift", 0.5f },
                            { "lines", 2 }, { "spread", 5 }, { "tunnel", 30 }, { "move2", 1 }, { "move3", 0.7f },
                            { "move4", 1.2f }, { "mA", 1500 }, { "mS", 0.4f }, { "vA", 900 }, { "vR", 2500 },
                            { "mix", 0.5f }, { "cutoff", 2500 } } },
        { "Glass Pluck", 6, { { "level", 2.32f }, { "otLevel", 1 }, { "noise", 0.1f }, { "track", 1 }, { "t60", 10 },
                              { "damp", 0 }, { "lines", 2 }, { "spread", 3 }, { "drift", 0.1f }, { "vD", 3000 },
                              { "vS", 0 }, { "vR", 1500 }, { "mix", 0.3f }, { "cutoff", 9000 } } },
        { "Growl Bass", 3, { { "level", 0.77f }, { "track", 1 }, { "edge", 0.8f }, { "bite", 0.45f }, { "t60", 2 },
                             { "damp", 0.2f }, { "lines", 2 }, { "spread", 4 }, { "couple", 0.3f }, { "drift", 0.15f },
                             { "cutoff", 1400 }, { "envAmt", 2 }, { "mD", 400 }, { "mS", 0.2f }, { "vA", 4 },
                             { "vS", 0.85f }, { "vR", 300 }, { "mix", 0.1f } } },
        { "Drift Choir", 4, { { "level", 0.26f }, { "bow", 0.5f }, { "track", 1 }, { "drift", 0.7f }, { "driftRate", 0.3f },
                              { "lines", 3 }, { "spread", 12 }, { "swirl", 0.2f }, { "t60", 3 }, { "vA", 600 },
                              { "vR", 2000 }, { "mix", 0.45f }, { "cutoff", 3000 } } },
        { "Wild Lead", 7, { { "level", 1.34f }, { "track", 0.7f }, { "edge", 1 }, { "bite", 0.3f }, { "couple", 0.5f },
                            { "swirl", 0.3f }, { "lines", 2 }, { "spread", 15 }, { "glide", -100 }, { "glideTime", 120 },
                            { "vibDepth", 15 }, { "t60", 1.5f }, { "cutoff", 5000 }, { "res", 0.3f }, { "mix", 0.25f } } },
        { "Bell Ring", 5, { { "level", 1.05f }, { "track", 1 }, { "t60", 12 }, { "damp", 0.03f }, { "lines", 3 },
                            { "spread", 4 }, { "couple", 0.1f }, { "drift", 0.2f }, { "vD", 6000 }, { "vS", 0 },
                            { "vR", 4000 }, { "mix", 0.4f }, { "cutoff", 8000 } } },
        { "Init", 0, { { "lines", 1 }, { "spread", 0 }, { "drift", 0 } } },
    };

    // Linear search of the parameter table by identifier. A miss is reported as a test failure but
    // still returns a valid row, so the caller's write stays inside its array while the test
    // carries on.
    int rowOf (const char* id)
    {
        for (int row = 0; row < Lro::numParams; ++row)
            if (std::strcmp (Lro::paramSpecs[row].id, id) == 0)
                return row;
        ADD_FAILURE() << "no row " << id;
        return 0;
    }
}

TEST (FactoryProgram, NineProgramsWithTheirNamesTonesAndAllEightyValues)
{
    const auto& programs = Lro::factoryPrograms();
    // Stops the test on a mismatch, since the loop below uses the same index for both lists and
    // would read past programCases if the engine had more programs.
    ASSERT_EQ (programs.size(), std::size (programCases));
    size_t overrideCount = 0;

    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& p = programs[i];
        const auto& expected = programCases[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (p.name, expected.name);
        EXPECT_EQ (p.tone, expected.tone);

        // The table's defaults, then the tone's rows, then the program's own overrides.
        float values[Lro::numParams];
        // The three layers must be written in this order, as a later one replaces an earlier one.
        // Reed, for example, starts from the default fGain and gets 12 from its tone. No program
        // overrides a row that its tone writes, so that last precedence is pinned by the test for
        // unknown names instead.
        for (int row = 0; row < Lro::numParams; ++row)
            values[row] = Lro::paramSpecs[row].def;
        for (const auto& [id, value] : toneRows[expected.tone].rows)
            values[rowOf (id)] = value;
        for (const auto& [id, value] : expected.overrides)
            values[rowOf (id)] = value;
        overrideCount += expected.overrides.size();

        for (int row = 0; row < Lro::numParams; ++row)
            EXPECT_EQ (p.values[row], values[row]) << Lro::paramSpecs[row].id;
    }

    // The nine lists hold 9, 14, 17, 14, 18, 13, 15, 13 and 3 entries. The sum catches an entry
    // that is dropped from or added to the table above, even if its value happens to equal the
    // default.
    EXPECT_EQ (overrideCount, 116u);
}

TEST (FactoryProgram, EveryProgramHasEqualSpectraFlatCurvesAndDefaultMaster)
{
    const auto flat = Lro::initShapeData();

    for (const auto& p : Lro::factoryPrograms())
    {
        SCOPED_TRACE (p.name);
        EXPECT_EQ (p.values[master], 0.8f);
        // Spectra A and B are the same, so a freshly loaded program sounds alike at both ends of
        // the morph. memcmp compares bit patterns, so even a 0 against a -0 would fail.
        EXPECT_EQ (0, std::memcmp (p.shape.barsA, p.shape.barsB, sizeof (p.shape.barsA)));
        EXPECT_EQ (0, std::memcmp (p.shape.curveOT, flat.curveOT, sizeof (flat.curveOT)));
        EXPECT_EQ (0, std::memcmp (p.shape.curveF, flat.curveF, sizeof (flat.curveF)));

        // Scratch space: applyTone writes parameter rows as well as bars, and only the bars are of
        // interest here. The shape starts as a copy of the defaults, so bars that the tone left
        // alone would show up as default ones.
        float toneValues[Lro::numParams] {};
        auto toneShape = flat;
        Lro::applyTone (toneValues, toneShape, p.tone);
        EXPECT_EQ (0, std::memcmp (p.shape.barsA, toneShape.barsA, sizeof (toneShape.barsA)));
    }
}

TEST (FactoryProgram, InitIsTheTableDefaultsWithOneStillLine)
{
    // Relies on Init being the last program. The name is asserted first, so that a reordered list
    // fails here with a clear message and not with many wrong rows.
    const auto& init = Lro::factoryPrograms().back();
    ASSERT_EQ (init.name, "Init");

    for (int row = 0; row < Lro::numParams; ++row)
    {
        // Init uses tone 0, whose rows are not excepted here. The check therefore also demands
        // that the Soft tone's values equal the table's defaults, such as 6 partials; changing one
        // of them means changing both.
        const float expected = row == lines ? 1.0f : (row == spread || row == drift) ? 0.0f : Lro::paramSpecs[row].def;
        EXPECT_EQ (init.values[row], expected) << Lro::paramSpecs[row].id;
    }
}

TEST (FactoryProgram, UnknownNamesFallBackToToneZeroAndRowZero)
{
    // Four overrides probe one rule each: an unknown identifier, the same row given twice, a value
    // far above the cutoff's range, and a negative level.
    const Lro::ParamOverride overrides[] = { { "noSuchParameter", 17.0f }, { "cutoff", 99999.0f }, { "cutoff", 500.0f },
                                             { "level", -3.0f } };
    const auto p = Lro::makeFactoryProgram ("Test", "soft", overrides); // tone names are case-sensitive

    EXPECT_EQ (p.name, "Test");
    EXPECT_EQ (p.tone, 0);
    // Soft itself writes 6 to this row, so reading 17 shows that overrides come after the tone.
    EXPECT_EQ (p.values[partials], 17.0f); // the unknown identifier lands on row 0, after the tone
    EXPECT_EQ (p.values[cutoff], 500.0f);  // overrides apply in list order
    EXPECT_EQ (p.values[level], -3.0f);    // and are not clamped
    // The second Soft bar, proof that the misspelt tone name ended at tone 0.
    EXPECT_EQ (p.shape.barsA[1], 0.55f);
    // The default B spectrum has 1/7 at this place, while Soft has nothing beyond its sixth bar. A
    // zero shows that B was replaced by the tone's spectrum too.
    EXPECT_EQ (p.shape.barsB[6], 0.0f);
}

TEST (FactoryProgram, ListIsBuiltOnce)
{
    // Compares addresses, not contents: both calls must return a reference to the same object, so
    // references taken from the list by different callers agree.
    EXPECT_EQ (&Lro::factoryPrograms(), &Lro::factoryPrograms());
    EXPECT_EQ (Lro::factoryPrograms().front().name, "Twin Lines");
}

TEST (ShapeDefaults, SoftSpectrumHollowSawAndFlatCurves)
{
    const auto shape = Lro::initShapeData();
    const float softBars[] = { 1.0f, 0.55f, 0.4f, 0.3f, 0.22f, 0.16f };

    for (int i = 0; i < Lro::numBars; ++i)
    {
        // Bar i belongs to harmonic n = i + 1. In B an odd harmonic has 1/n and an even one
        // 0.15/n, so harmonic 2 gives 0.15 / 2 = 0.075 and harmonic 32 gives 0.15 / 32 =
        // 0.0046875, as checked after the loop.
        const int n = i + 1;
        EXPECT_EQ (shape.barsA[i], i < 6 ? softBars[i] : 0.0f) << n;
        EXPECT_FLOAT_EQ (shape.barsB[i], (n % 2 == 1 ? 1.0f : 0.15f) / (float) n) << n;
    }

    EXPECT_FLOAT_EQ (shape.barsB[1], 0.075f);
    EXPECT_FLOAT_EQ (shape.barsB[31], 0.0046875f);

    for (int p = 0; p < Lro::curvePoints; ++p)
    {
        // Curves are stored as interleaved x, y pairs: x at 2p, y at 2p + 1. The points lie one
        // unit apart starting from x = -5, and y = 0 makes the curve flat.
        EXPECT_EQ (shape.curveOT[2 * p], (float) (p - 5));
        EXPECT_EQ (shape.curveF[2 * p], (float) (p - 5));
        EXPECT_EQ (shape.curveOT[2 * p + 1], 0.0f);
        EXPECT_EQ (shape.curveF[2 * p + 1], 0.0f);
    }
}
