/*
 * Checks how a whole sound enters and leaves a processor through applySnapshot, captureSnapshot,
 * applyProgram and selectTone. The tests apply a made-up patch, then compare the parameter values,
 * the shared shape, the descriptors and the stored state tree. They also watch two signals, the
 * voice reset counter and the shapeChanged flag, which show whether a call restarted the voices or
 * only handed over a new shape.
 */
#include "StateTestSupport.h"
#include "engine/text/FloatText.h"
#include "engine/sound/ShapeDefaults.h"
#include "engine/sound/Tones.h"
#include "processor/Lirondo4Processor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace
{
    using namespace Lro::Row;

    using StateTest::setParam;

    float tolerance (int row, float value) { return StateTest::roundTripTolerance (row, value); }

    // A sound unlike any factory program: a patch with its own name, character and drawn spectra.
    Lro::PatchSnapshot patchSound()
    {
        Lro::PatchSnapshot s;
        for (int row = 0; row < Lro::numParams; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            // Places each row 30 percent into its range, away from both ends. Integer rows are
            // rounded because the parameter can only hold whole steps.
            s.values[row] = spec.min + 0.3f * (spec.max - spec.min);
            if (spec.integer)
                s.values[row] = std::round (s.values[row]);
        }

        s.shape = Lro::initShapeData();
        // The bars repeat 0, 0.25, 0.5, 0.75, 1, so a shifted or truncated list shows up as a
        // mismatch.
        for (int i = 0; i < Lro::numBars; ++i)
            s.shape.barsA[i] = (float) (i % 5) * 0.25f;
        s.shape.curveOT[1] = 0.5f;
        s.shape.curveF[21] = -1.25f;
        s.tone = -1;
        s.name = "Night Glass";
        s.character = "Pad";
        return s;
    }

    // The sound lives both in plain fields and in the state tree, and the two must agree after
    // every change. Bars are stored as text with four decimals, hence a tolerance of half the last
    // digit.
    void expectTreeHoldsSound (const Lirondo4Processor& p)
    {
        const auto& state = p.parameters.state;
        const auto shape = state.getChildWithName ("shape");
        ASSERT_TRUE (shape.isValid());

        float bars[32] {};
        Lro::textToFloats (shape["barsA"].toString(), bars);
        for (int i = 0; i < 32; ++i)
            EXPECT_NEAR (bars[i], p.sharedShape.barsA[i], 0.00005f);

        EXPECT_EQ ((int) state["tone"], p.tone);
        EXPECT_EQ (state["patchName"].toString(), p.patchName);
        EXPECT_EQ (state["character"].toString(), p.character);
        EXPECT_EQ ((bool) state["factory"], p.factory);
    }
}

// Applying a snapshot skips the master row, so 1.5 survives although the snapshot carries 0.3.
// Applying a factory program does write it.
TEST (Snapshot, MasterSurvivesApplySnapshotAndApplyProgramSetsIt)
{
    Lirondo4Processor p;
    setParam (p, master, 1.5f);

    auto snapshot = patchSound();
    snapshot.values[master] = 0.3f;
    p.applySnapshot (snapshot);
    EXPECT_FLOAT_EQ (p.paramValues[master]->load(), 1.5f);
    EXPECT_NEAR (p.paramValues[cutoff]->load(), snapshot.values[cutoff], tolerance (cutoff, snapshot.values[cutoff]));

    p.applyProgram (Lro::factoryPrograms()[3]);
    EXPECT_FLOAT_EQ (p.paramValues[master]->load(), 0.8f);
}

TEST (Snapshot, ApplyingALoadsTheWholeSoundAndResetsTheVoices)
{
    Lirondo4Processor p;
    p.setCurrentProgram (5);
    // Cleared after the program change, which may have raised it, so that a true value later must
    // come from applySnapshot.
    p.shapeChanged.store (false);
    const int resets = p.voiceResetCount.load();
    const auto snapshot = patchSound();

    p.applySnapshot (snapshot);

    for (int row = 0; row < master; ++row)
        EXPECT_NEAR (p.paramValues[row]->load(), snapshot.values[row], tolerance (row, snapshot.values[row]))
            << Lro::paramSpecs[row].id;

    // The shape is compared byte for byte because the shared copy is taken directly and does not
    // pass through text.
    EXPECT_EQ (0, std::memcmp (&p.sharedShape, &snapshot.shape, sizeof (Lro::ShapeData)));
    EXPECT_TRUE (p.shapeChanged.load());
    EXPECT_EQ (p.tone, -1);
    EXPECT_EQ (p.patchName, "Night Glass");
    EXPECT_EQ (p.character, "Pad");
    EXPECT_FALSE (p.factory);
    // The program index stays at 5 even though the sound is no longer a factory one; only the
    // factory flag tells them apart.
    EXPECT_EQ (p.getCurrentProgram(), 5);
    EXPECT_EQ (p.voiceResetCount.load(), resets + 1);
    expectTreeHoldsSound (p);
}

TEST (Snapshot, CaptureThenApplyKeepsTheSound)
{
    Lirondo4Processor p;
    p.applySnapshot (patchSound());
    setParam (p, master, 0.4f);
    const auto before = p.captureSnapshot();
    const int resets = p.voiceResetCount.load();

    EXPECT_FLOAT_EQ (before.values[master], 0.4f); // captured, even though applying never sets it
    p.applySnapshot (before);
    const auto after = p.captureSnapshot();

    // This loop can include master: applying left it at 0.4, which is also the value captured
    // before.
    for (int row = 0; row < Lro::numParams; ++row)
        EXPECT_NEAR (after.values[row], before.values[row], tolerance (row, before.values[row])) << Lro::paramSpecs[row].id;

    EXPECT_EQ (0, std::memcmp (&after.shape, &before.shape, sizeof (Lro::ShapeData)));
    EXPECT_EQ (after.tone, before.tone);
    EXPECT_EQ (after.name, before.name);
    EXPECT_EQ (after.character, before.character);
    EXPECT_FALSE (p.factory);
    EXPECT_EQ (p.voiceResetCount.load(), resets + 1);
}

// Finite values are clamped and then snapped: 1.0e6 becomes 16000, -3 becomes 0 and 7.4 becomes 7.
// NaN and infinity have no nearest value, so those rows keep what they held before the call.
TEST (Snapshot, ValuesOutsideARangeAreLimitedAndNonFiniteOnesNeverLand)
{
    Lirondo4Processor p;
    auto snapshot = patchSound();
    snapshot.values[cutoff] = 1.0e6f;
    snapshot.values[level] = -3.0f;
    snapshot.values[partials] = 7.4f;
    snapshot.values[spread] = std::numeric_limits<float>::quiet_NaN();
    snapshot.values[t60] = std::numeric_limits<float>::infinity();
    const float spreadBefore = p.paramValues[spread]->load();
    const float t60Before = p.paramValues[t60]->load();

    p.applySnapshot (snapshot);

    EXPECT_FLOAT_EQ (p.paramValues[cutoff]->load(), 16000.0f);
    EXPECT_EQ (p.paramValues[level]->load(), 0.0f);
    EXPECT_EQ (p.paramValues[partials]->load(), 7.0f);
    EXPECT_EQ (p.paramValues[spread]->load(), spreadBefore);
    EXPECT_EQ (p.paramValues[t60]->load(), t60Before);
}

TEST (Snapshot, SelectToneRewritesOnlyThePartialRecipe)
{
    Lirondo4Processor p;
    p.applySnapshot (patchSound());
    p.shapeChanged.store (false);
    const auto before = p.captureSnapshot();
    const int resets = p.voiceResetCount.load();

    p.selectTone (3);

    const auto after = p.captureSnapshot();
    // The rows a tone may write. All others are compared exactly, since a tone change must not
    // even push them through another rounding.
    const std::set<int> recipeRows { partials, oddEven, stretch, sieve, fFreq, fGain, fWidth };
    for (int row = 0; row < Lro::numParams; ++row)
    {
        if (! recipeRows.count (row))
        {
            EXPECT_EQ (after.values[row], before.values[row]) << Lro::paramSpecs[row].id;
        }
    }

    EXPECT_EQ (after.values[partials], 24.0f);
    EXPECT_NEAR (after.values[fFreq], 1500.0f, 0.01f);
    EXPECT_FLOAT_EQ (after.values[fGain], 12.0f);
    EXPECT_FLOAT_EQ (after.shape.barsA[2], 0.58f);
    // A tone writes the same spectrum to both bar sets, while the two curves keep the drawn values
    // of the patch.
    EXPECT_EQ (0, std::memcmp (after.shape.barsA, after.shape.barsB, sizeof (after.shape.barsA)));
    EXPECT_EQ (0, std::memcmp (after.shape.curveOT, before.shape.curveOT, sizeof (before.shape.curveOT)));
    EXPECT_EQ (0, std::memcmp (after.shape.curveF, before.shape.curveF, sizeof (before.shape.curveF)));
    EXPECT_EQ (p.tone, 3);
    EXPECT_EQ (p.patchName, "Night Glass");
    EXPECT_EQ (p.character, "Pad");
    EXPECT_FALSE (p.factory);
    EXPECT_TRUE (p.shapeChanged.load());
    // Unlike applySnapshot, selecting a tone leaves sounding voices alone and only raises the
    // shape flag.
    EXPECT_EQ (p.voiceResetCount.load(), resets);
    expectTreeHoldsSound (p);
}

TEST (Snapshot, SelectToneOutOfRangeKeepsTheIndexButAppliesTheNearestTone)
{
    // Each pair is the requested index and the tone expected to sound. Valid tones run from 0 to
    // 7, so 8 is the first index above and -1 the first below.
    const std::pair<int, int> cases[] = { { 12, 7 }, { 8, 7 }, { INT_MAX, 7 }, { -1, 0 }, { -5, 0 }, { INT_MIN, 0 } };

    for (const auto& [index, applied] : cases)
    {
        Lirondo4Processor p;
        p.applySnapshot (patchSound());
        p.selectTone (index);

        float values[Lro::numParams] {};
        auto shape = Lro::initShapeData();
        // Builds the expected recipe straight from the tone table on zeroed values, so only rows
        // that a tone writes can be compared below.
        Lro::applyTone (values, shape, applied);

        SCOPED_TRACE (index);
        EXPECT_EQ (p.tone, index);
        EXPECT_EQ ((int) p.parameters.state["tone"], index);
        EXPECT_EQ (p.paramValues[partials]->load(), values[partials]);
        EXPECT_EQ (p.paramValues[sieve]->load(), values[sieve]);
        EXPECT_EQ (0, std::memcmp (p.sharedShape.barsA, shape.barsA, sizeof (shape.barsA)));
    }
}
