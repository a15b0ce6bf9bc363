/*
 * Checks how the factory programs are listed, loaded and announced to a host. expectSound compares
 * a processor with a FactoryProgram, and serves the three ways of loading one: construction,
 * setCurrentProgram and applyProgram. They differ in side effects: setCurrentProgram also moves
 * the current index and raises voiceResetCount by one, while applyProgram leaves both alone. No
 * audio is rendered, so counters and flags are read just as the calls left them.
 */
#include "StateTestSupport.h"
#include "engine/sound/FactoryPrograms.h"
#include "processor/Lirondo4Processor.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <cmath>
#include <cstring>

namespace
{
    using StateTest::stateOf;

    float tolerance (int row, float value) { return StateTest::roundTripTolerance (row, value); }

    void expectSound (const Lirondo4Processor& p, const Lro::FactoryProgram& program)
    {
        // Adds the program's name to failures raised in this helper, which one test calls for nine
        // programs in turn.
        SCOPED_TRACE (program.name);

        for (int row = 0; row < Lro::numParams; ++row)
            EXPECT_NEAR (p.paramValues[row]->load(), program.values[row], tolerance (row, program.values[row]))
                << Lro::paramSpecs[row].id;

        // The shapes are compared byte by byte, so every member has to match exactly, without the
        // tolerance given to the parameters.
        EXPECT_EQ (0, std::memcmp (&p.sharedShape, &program.shape, sizeof (Lro::ShapeData)));
        EXPECT_EQ (p.tone, program.tone);
        EXPECT_EQ (p.patchName, program.name);
        EXPECT_EQ (p.character, "Any");
        EXPECT_TRUE (p.factory);
    }
}

TEST (Program, HostsSeeNineNamedPrograms)
{
    Lirondo4Processor p;
    const char* names[] = { "Twin Lines", "Edge Bow", "Swirl Pad", "Glass Pluck", "Growl Bass",
                            "Drift Choir", "Wild Lead", "Bell Ring", "Init" };

    ASSERT_EQ (p.getNumPrograms(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (p.getProgramName (i), names[i]);

    // The last index is 8, so 9 is the nearest bad one. Each bad index gets an empty name, not
    // that of the closest program.
    for (const int outside : { 9, -1, INT_MIN, INT_MAX })
        EXPECT_EQ (p.getProgramName (outside), juce::String()) << outside;

    // Factory names are fixed: a host may ask for a new one, but the call has no effect.
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Twin Lines");
}

TEST (Program, ConstructionLoadsProgramZeroWithoutAReset)
{
    Lirondo4Processor p;
    expectSound (p, Lro::factoryPrograms()[0]);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.voiceResetCount.load(), 0);
    EXPECT_TRUE (p.shapeChanged.load());
}

TEST (Program, ChoosingEachProgramLoadsItAndResetsTheVoicesOnce)
{
    Lirondo4Processor p;
    const int tones[] = { 0, 1, 2, 6, 3, 4, 7, 5, 0 }; // by tone name: Soft, Bowed, Hollow, Glass, Reed, ...

    // Counting down from 8 means that program 0 is loaded over another program too, instead of
    // just being what construction left behind.
    for (int i = 8; i >= 0; --i)
    {
        // A sound from elsewhere first, so that every descriptor has to change back.
        auto snapshot = p.captureSnapshot();
        snapshot.character = "Wild";
        snapshot.tone = -1;
        p.applySnapshot (snapshot);
        // Applying the snapshot may itself set this flag or raise the reset count, so the flag is
        // cleared and the count read after it.
        p.shapeChanged.store (false);

        const int resetsBefore = p.voiceResetCount.load();
        p.setCurrentProgram (i);

        expectSound (p, Lro::factoryPrograms()[(size_t) i]);
        // Tone numbers do not follow program order: program 3 has tone 6 and program 7 has tone 5.
        EXPECT_EQ (p.tone, tones[i]);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (p.voiceResetCount.load(), resetsBefore + 1);
        EXPECT_TRUE (p.shapeChanged.load());
        EXPECT_EQ (p.parameters.state.getProperty ("program"), juce::var (i));
        EXPECT_EQ (p.parameters.state.getProperty ("patchName"), juce::var (p.getProgramName (i)));
    }
}

TEST (Program, IndexOutsideTheListChangesNothing)
{
    Lirondo4Processor p;
    // Starting from 4 and not from the initial 0 would expose a fallback to the first program.
    p.setCurrentProgram (4);
    const auto before = stateOf (p);
    const int resets = p.voiceResetCount.load();
    // Cleared after the valid choice, so that a true flag in the loop could only come from a
    // rejected index.
    p.shapeChanged.store (false);

    for (const int outside : { 9, 10, -1, INT_MIN, INT_MAX })
    {
        p.setCurrentProgram (outside);
        EXPECT_EQ (p.getCurrentProgram(), 4) << outside;
        EXPECT_EQ (p.voiceResetCount.load(), resets) << outside;
        EXPECT_FALSE (p.shapeChanged.load()) << outside;
        EXPECT_EQ (stateOf (p), before) << outside;
    }
}

TEST (Program, ApplyProgramNeitherChoosesNorResets)
{
    Lirondo4Processor p;
    p.setCurrentProgram (2);
    const int resets = p.voiceResetCount.load();

    // The call receives the program itself and not its position, so the sound becomes that of
    // program 6 while index 2 stays current.
    p.applyProgram (Lro::factoryPrograms()[6]);

    expectSound (p, Lro::factoryPrograms()[6]);
    EXPECT_EQ (p.getCurrentProgram(), 2);
    EXPECT_EQ (p.voiceResetCount.load(), resets);
}

TEST (Program, AnnouncingTellsTheHostEveryParametersCurrentValue)
{
    struct Host : juce::AudioProcessorListener
    {
        std::map<int, float> heard;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;

    Lirondo4Processor p;
    p.setCurrentProgram (4);
    // The listener is added after the program is chosen, so it hears what announceParameters sends
    // and not the changes made by loading.
    p.addListener (&host);
    p.announceParameters();
    p.removeListener (&host);

    // The map keeps one entry per index, so this size means that no parameter was left out; a
    // value sent twice would not show.
    ASSERT_EQ (host.heard.size(), (size_t) Lro::numParams);
    const auto& program = Lro::factoryPrograms()[4];
    for (int row = 0; row < Lro::numParams; ++row)
    {
        auto* param = p.parameters.getParameter (Lro::paramSpecs[row].id);
        EXPECT_EQ (param->getParameterIndex(), row);
        // Hosts receive values normalised to 0 to 1, so each is converted back to the parameter's
        // own range before it is compared with the program.
        EXPECT_NEAR (param->convertFrom0to1 (host.heard[row]), program.values[row], tolerance (row, program.values[row]))
            << Lro::paramSpecs[row].id;
    }
}
