/*
 * Pins the parameter table and the plugin parameters built from it. The table tests check rules
 * that hold for each row, then selected rows literally, then the names of the partial sets and the
 * skew of logarithmic ranges. The layout test puts the real parameter layout into a minimal
 * processor and compares each resulting parameter with its row. Row numbers are the common key
 * throughout, so inserting or moving a row breaks several tests at once.
 */
#include "engine/text/ParamTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using Lro::numParams;
using Lro::paramSpecs;

TEST (ParamTable, RowsHaveUniqueIdsGroupsAndSaneRanges)
{
    std::set<std::string> ids, names;
    const std::set<std::string> units { "", "dB/oct", "dB", "oct", "Hz", "ms", "s", "V", "ct", "semitones" };
    struct GroupRange { int first, last; const char* group; };
    // The ranges join without gaps and run from row 0 to row 79, so together they cover the table.
    const GroupRange groups[] = { { 0, 25, "strike" }, { 26, 32, "motion" }, { 33, 54, "string" },
                                  { 55, 58, "env" },   { 59, 70, "filter" }, { 71, 79, "fx" } };

    for (const auto& g : groups)
        for (int row = g.first; row <= g.last; ++row)
            EXPECT_STREQ (paramSpecs[row].group, g.group) << "row " << row;

    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = paramSpecs[row];
        // insert() reports false in second when the value is already there, which turns each
        // insertion into a check for duplicates.
        EXPECT_TRUE (ids.insert (spec.id).second) << spec.id;
        EXPECT_TRUE (names.insert (spec.name).second) << spec.name; // hosts list parameters by name
        EXPECT_LT (spec.min, spec.max) << spec.id;
        EXPECT_GE (spec.def, spec.min) << spec.id;
        EXPECT_LE (spec.def, spec.max) << spec.id;
        EXPECT_TRUE (units.count (spec.unit)) << spec.id;
        // A logarithmic range has its middle at the geometric mean of its ends, which has no
        // useful value unless the minimum is above zero.
        if (spec.logSkew)
        {
            EXPECT_GT (spec.min, 0.0f) << spec.id;
        }
    }

    // Ties the number of distinct identifiers to a literal, so that adding a row is noticed even
    // though the loops follow numParams.
    EXPECT_EQ (ids.size(), 80u);
}

TEST (ParamTable, SpotRowsMatchTheirDeclaration)
{
    // Literal copies of selected rows, among them the first and the last. They catch a shifted
    // table, which the general rules above would not notice within a group.
    struct Expected { int row; const char* id; const char* name; float min, max, def; bool logSkew, integer; const char* unit; };
    const Expected expected[] = {
        { 0, "partials", "Partials", 1, 32, 6, false, true, "" },
        { 5, "sieve", "Partial set", 0, 5, 0, false, true, "" },
        { 10, "morph", "A to B morph", 0, 1, 0, false, false, "" },
        { 13, "otPitch", "Overtone pitch", 3, 7, 4.5f, false, false, "V" },
        { 15, "track", "Tuning", 0, 1, 0, false, false, "" },
        { 46, "t60", "Sustain", 0.3f, 60, 30, true, false, "s" },
        { 54, "bendRange", "Bend range", 0, 12, 2, false, true, "semitones" },
        { 59, "cutoff", "Filter", 60, 16000, 3500, true, false, "Hz" },
        { 68, "vR", "Release", 1, 20000, 900, true, false, "ms" },
        { 78, "mix", "Space", 0, 1, 0.3f, false, false, "" },
        { 79, "master", "Volume", 0, 2, 0.8f, false, false, "" },
    };

    for (const auto& e : expected)
    {
        const auto& spec = paramSpecs[e.row];
        EXPECT_STREQ (spec.id, e.id);
        EXPECT_STREQ (spec.name, e.name);
        EXPECT_EQ (spec.min, e.min) << e.id;
        EXPECT_EQ (spec.max, e.max) << e.id;
        EXPECT_EQ (spec.def, e.def) << e.id;
        EXPECT_EQ (spec.logSkew, e.logSkew) << e.id;
        EXPECT_EQ (spec.integer, e.integer) << e.id;
        EXPECT_STREQ (spec.unit, e.unit) << e.id;
    }
}

TEST (ParamTable, PartialSetNames)
{
    // The order is part of the contract, because the sieve parameter stores an index into this
    // list: 4 means Primes.
    const juce::StringArray expected { "All", "Odd only", "Every third", "Octaves + fifths", "Primes", "Random set" };
    EXPECT_EQ (Lro::partialSetNames, expected);
}

TEST (ParamTable, LogSkewPutsTheGeometricMeanInTheMiddle)
{
    // The middle is sqrt(min * max). For row 59 that is sqrt(60 * 16000) = 979.80. The skew that
    // puts it at position 0.5 is log(0.5) / log((979.80 - 60) / (16000 - 60)), about 0.2430.
    struct Expected { int row; float middle, skew; };
    const Expected expected[] = {
        { 7, 948.68f, 0.3481f },  { 21, 20.0f, 0.2277f },   { 25, 173.21f, 0.2740f }, { 32, 0.44721f, 0.3018f },
        { 42, 1.2649f, 0.3481f }, { 46, 4.2426f, 0.2551f }, { 53, 70.711f, 0.2551f }, { 55, 100.0f, 0.1502f },
        { 59, 979.80f, 0.2430f }, { 65, 141.42f, 0.1398f }, { 73, 0.38730f, 0.3196f },
    };

    // Counting the flagged rows catches a flag set or lost on a row that is not in the list above.
    int logRows = 0;
    for (const auto& spec : paramSpecs)
        logRows += spec.logSkew ? 1 : 0;
    EXPECT_EQ (logRows, 17);

    for (const auto& e : expected)
    {
        const auto& spec = paramSpecs[e.row];
        const float skew = Lro::logSkewFor (spec);
        EXPECT_NEAR (skew, e.skew, 0.0001f) << spec.id;
        // An interval of 0 means no snapping, so the conversion shows the effect of the skew
        // alone.
        const juce::NormalisableRange<float> range { spec.min, spec.max, 0.0f, skew };
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), e.middle, e.middle * 1e-4f) << spec.id;
    }
}

TEST (ParamLayout, EightyParametersInRowOrderWithVersionOne)
{
    // An AudioProcessorValueTreeState needs a processor to register its parameters with. This one
    // does nothing else: the overrides are the least that the abstract base class asks for.
    struct Holder : juce::AudioProcessor
    {
        // The base class is constructed before the state member, so the processor is ready to
        // receive the parameters when the layout is handed over.
        Holder() : state (*this, nullptr, "Lirondo4", Lro::createLayout()) {}
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState state;
    } holder;

    const auto& params = holder.getParameters();
    // Must hold before the loop, which uses the row as an index into the processor's parameter
    // list.
    ASSERT_EQ (params.size(), numParams);

    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = paramSpecs[row];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[row]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (spec.id));
        EXPECT_EQ (ranged->getVersionHint(), 1) << spec.id;
        EXPECT_EQ (ranged->getName (100), juce::String (spec.name));
        EXPECT_TRUE (ranged->isAutomatable());
        // The text from formatParamValue already carries the unit, so a label would show it twice
        // in a host that appends labels.
        EXPECT_TRUE (ranged->getLabel().isEmpty()) << spec.id;
        // The default is stored as a 0 to 1 position and converted back, which costs some float
        // precision. The tolerance is a millionth of the range, about 0.016 Hz for the cutoff.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), spec.def, (spec.max - spec.min) * 1e-6f) << spec.id;

        // The partial set is a choice parameter and not a float one, so it gets its own checks and
        // must skip the rest of the loop, where the cast to AudioParameterFloat would give null.
        if (row == Lro::Row::sieve)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices, Lro::partialSetNames);
            EXPECT_EQ (choice->getIndex(), 0);
            continue;
        }

        auto* floatParam = dynamic_cast<juce::AudioParameterFloat*> (ranged);
        ASSERT_NE (floatParam, nullptr) << spec.id;
        const auto& range = floatParam->range;
        EXPECT_EQ (range.start, spec.min);
        EXPECT_EQ (range.end, spec.max);
        // Whole-number rows other than the partial set are float parameters with a step of 1; a
        // step of 0 leaves the others continuous.
        EXPECT_EQ (range.interval, spec.integer ? 1.0f : 0.0f) << spec.id;
        EXPECT_EQ (range.skew, spec.logSkew ? Lro::logSkewFor (spec) : 1.0f) << spec.id;
        EXPECT_FALSE (range.symmetricSkew);

        // The host's text is the instrument's own text.
        EXPECT_EQ (floatParam->getCurrentValueAsText(), Lro::formatParamValue (row, spec.def)) << spec.id;
    }

    auto* cutoff = dynamic_cast<juce::AudioParameterFloat*> (params[Lro::Row::cutoff]);
    // Checks the skew once through a real parameter: half-way must be the geometric mean of 60 and
    // 16000 Hz.
    EXPECT_NEAR (cutoff->convertFrom0to1 (0.5f), 979.8f, 0.1f);
}
