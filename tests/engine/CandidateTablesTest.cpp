/*
 * Checks that the draw tables in Lro equal the sheet's cells exactly, and that the sheet's text
 * reader tells different draws apart. Each table goes through expectSameTable, which resolves ids
 * to parameter rows with rowOf and passes the cells to expectCell. That parses the cell and
 * compares it with sameDraw, and describe renders the data in the sheet's notation for the failure
 * message. Draws are compared by structure and exact float values, so two draws with equal odds
 * but different clauses count as different.
 */
#include "CandidateSheet.h"
#include "engine/sound/CandidateTables.h"
#include "engine/sound/Tones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>

namespace
{
using Lro::Draw;
using Lro::Law;

// Streams print floats with six significant digits, so two values that differ only beyond that
// look the same in a message although sameLaw tells them apart.
std::string describe (const Law& law)
{
    std::ostringstream text;
    switch (law.kind)
    {
        case Law::Kind::keep: text << "unchanged"; break;
        case Law::Kind::value: text << law.a; break;
        case Law::Kind::uniform: text << "U(" << law.a << ", " << law.b << ")"; break;
        case Law::Kind::logUniform: text << "L(" << law.a << ", " << law.b << ")"; break;
        case Law::Kind::pick:
            text << "Pick{";
            // Only the counted choices are printed; the places after them are not part of the law.
            for (int i = 0; i < law.numChoices; ++i)
                text << (i > 0 ? ", " : "") << law.choices[(size_t) i];
            text << "}";
            break;
    }
    return text.str();
}

// Writes the clauses in their stored order, for example "50%: U(0, 0.15) else 20%: U(0, 0.03) else
// unchanged", so the message can be held against the cell directly.
std::string describe (const Draw& draw)
{
    std::string text;
    for (int i = 0; i < draw.numChances; ++i)
    {
        std::ostringstream percent;
        // Goes through a stream so that 20 prints as "20"; std::to_string would give "20.000000".
        percent << draw.chances[(size_t) i].percent;
        text += percent.str() + "%: " + describe (draw.chances[(size_t) i].law) + " else ";
    }
    return text + describe (draw.otherwise);
}

// Compares only the fields that the kind uses, so leftover values in the others cannot cause a
// mismatch. The exact == works because std::stof and a float literal give the same float for the
// same decimal text.
bool sameLaw (const Law& a, const Law& b)
{
    // The choice count is compared for every kind, not just for picks. For picks it also keeps the
    // loop below within both lists.
    if (a.kind != b.kind || a.numChoices != b.numChoices)
        return false;

    switch (a.kind)
    {
        case Law::Kind::keep: return true;
        case Law::Kind::value: return a.a == b.a;
        case Law::Kind::uniform:
        case Law::Kind::logUniform: return a.a == b.a && a.b == b.b;
        case Law::Kind::pick:
            // Entry by entry, so order and repeats count: {1, 2, 2, 3} differs from {1, 2, 3} and
            // from {2, 1, 2, 3}.
            for (int i = 0; i < a.numChoices; ++i)
                if (a.choices[(size_t) i] != b.choices[(size_t) i])
                    return false;
            return true;
    }
    // Reached only for a kind that has no case above.
    return false;
}

bool sameDraw (const Draw& a, const Draw& b)
{
    // Equal clause counts must be settled first, because the loop below uses one index for both
    // draws.
    if (a.numChances != b.numChances || ! sameLaw (a.otherwise, b.otherwise))
        return false;

    for (int i = 0; i < a.numChances; ++i)
        if (a.chances[(size_t) i].percent != b.chances[(size_t) i].percent
            || ! sameLaw (a.chances[(size_t) i].law, b.chances[(size_t) i].law))
            return false;

    return true;
}

// A mismatch is recorded without stopping, so one run lists all differing cells of a table. A cell
// that cannot be parsed throws instead, and the exception leaves the test body.
void expectCell (const Draw& data, const char* cell, const std::string& where)
{
    EXPECT_TRUE (sameDraw (data, CandidateSheet::parseDraw (cell)))
        << where << ": the data says " << describe (data) << ", the sheet " << cell;
}

int rowOf (const char* id)
{
    // strcmp compares the text; == on the two char pointers would compare addresses.
    for (int row = 0; row < Lro::numParams; ++row)
        if (std::strcmp (Lro::paramSpecs[row].id, id) == 0)
            return row;
    ADD_FAILURE() << "no row " << id;
    // No index in the loop has this value. The failure is already recorded, and the caller goes on
    // to search the table for -1.
    return -1;
}

// Every sheet row is in the data exactly once, with the same draw in every column, and the data has
// no row the sheet lacks.
template <typename DataRows, size_t N>
void expectSameTable (const DataRows& data, const CandidateSheet::Row (&sheet)[N], const char* name)
{
    // Together with the checks below this rules out extra rows: N different sheet rows, each found
    // among N data rows, leave no room for another or a duplicate. A failing ASSERT returns from
    // this function only, so the test goes on to its next table.
    ASSERT_EQ (data.size(), N) << name;
    std::set<int> seen;

    for (const auto& sheetRow : sheet)
    {
        const int row = rowOf (sheetRow.id);
        const auto found = std::find_if (data.begin(), data.end(), [row] (const auto& r) { return r.row == row; });
        // Has to be an ASSERT, since the loop below dereferences the iterator.
        ASSERT_NE (found, data.end()) << name << " lacks " << sheetRow.id;
        // insert reports false when the row is already in the set, which means two sheet rows
        // resolve to the same parameter.
        EXPECT_TRUE (seen.insert (row).second) << name << " lists " << sheetRow.id << " twice";

        // Column 0 takes the name at index 1, because the sheet has no column for the name at
        // index 0.
        for (size_t c = 0; c < 7; ++c)
            expectCell (found->byCharacter[c], sheetRow.cells[c],
                        std::string (name) + " " + sheetRow.id + " " + Lro::characterNames()[(int) c + 1].toStdString());
    }
}

template <typename DataRows, size_t N>
void expectSameTable (const DataRows& data, const CandidateSheet::Entry (&sheet)[N], const char* name)
{
    // The same counting argument as for the tables with seven columns. This overload is chosen by
    // the sheet's element type and reads the data row's single draw.
    ASSERT_EQ (data.size(), N) << name;
    std::set<int> seen;

    for (const auto& entry : sheet)
    {
        const int row = rowOf (entry.id);
        const auto found = std::find_if (data.begin(), data.end(), [row] (const auto& r) { return r.row == row; });
        ASSERT_NE (found, data.end()) << name << " lacks " << entry.id;
        EXPECT_TRUE (seen.insert (row).second) << name << " lists " << entry.id << " twice";
        expectCell (found->draw, entry.cell, std::string (name) + " " + entry.id);
    }
}

TEST (CandidateTables, DrawsByCharacterAreTheSheets)
{
    expectSameTable (Lro::strikeByCharacter, CandidateSheet::strikeByCharacter, "strike");
    expectSameTable (Lro::stringByCharacter, CandidateSheet::stringByCharacter, "string");
    expectSameTable (Lro::motionByCharacter, CandidateSheet::motionByCharacter, "motion");
    expectSameTable (Lro::shapeByCharacter, CandidateSheet::shapeByCharacter, "shape");
    expectSameTable (Lro::effectsByCharacter, CandidateSheet::effectsByCharacter, "effects");
}

TEST (CandidateTables, DrawsForEveryCharacterAreTheSheets)
{
    expectSameTable (Lro::strikeForAll, CandidateSheet::strikeForAll, "strike for all");
    expectSameTable (Lro::strikeFormant, CandidateSheet::strikeFormant, "formant");
    expectSameTable (Lro::strikeMorph, CandidateSheet::strikeMorph, "morph");
    expectSameTable (Lro::stringForAll, CandidateSheet::stringForAll, "string for all");
    expectSameTable (Lro::shapeForAll, CandidateSheet::shapeForAll, "shape for all");
    expectSameTable (Lro::effectsForAll, CandidateSheet::effectsForAll, "effects for all");
}

TEST (CandidateTables, ChancesAndSingleDrawsAreTheSheets)
{
    EXPECT_EQ (Lro::formantPercent, CandidateSheet::formantPercent);
    EXPECT_EQ (Lro::morphPercent, CandidateSheet::morphPercent);
    // std::array equality goes element by element, so a swapped pair of columns fails as well.
    EXPECT_EQ (Lro::detunePercent, CandidateSheet::detunePercent);
    EXPECT_EQ (Lro::detuneIntervals, CandidateSheet::detuneIntervals);
    expectCell (Lro::detuneFine, CandidateSheet::detuneFine, "fine detune");

    expectCell (Lro::customSpectrum.count, CandidateSheet::customCount, "partial count");
    expectCell (Lro::customSpectrum.exponent, CandidateSheet::customExponent, "slope");
    EXPECT_EQ (Lro::customSpectrum.barShape, CandidateSheet::customBarShape);
    EXPECT_EQ (Lro::customSpectrum.firstBarFloor, CandidateSheet::customFirstBarFloor);
    expectCell (Lro::customSpectrum.sieve, CandidateSheet::customSieve, "partial set");
    expectCell (Lro::customSpectrum.seed, CandidateSheet::customSeed, "seed");

    EXPECT_EQ (Lro::biteEdge, CandidateSheet::biteEdge);
    expectCell (Lro::biteAboveEdge, CandidateSheet::biteAboveEdge, "bite above the edge");
    expectCell (Lro::biteBelowEdge, CandidateSheet::biteBelowEdge, "bite below the edge");

    EXPECT_EQ (Lro::glidePercent, CandidateSheet::glidePercent);
    expectCell (Lro::bassGlide, CandidateSheet::bassGlide, "bass glide");
    expectCell (Lro::otherGlide, CandidateSheet::otherGlide, "glide");
    expectCell (Lro::glideTime, CandidateSheet::glideTime, "glide time");
    expectCell (Lro::glideHold, CandidateSheet::glideHold, "glide hold");

    EXPECT_EQ (Lro::bowedThreshold, CandidateSheet::bowedThreshold);
    EXPECT_EQ (Lro::bowedSustainFloor, CandidateSheet::bowedSustainFloor);
    expectCell (Lro::bowedSustain, CandidateSheet::bowedSustain, "bowed sustain");
    EXPECT_EQ (Lro::varyStep, CandidateSheet::varyStep);
}

TEST (CandidateTables, ToneListsAreTheSheetsAndNameRealTones)
{
    for (size_t c = 0; c < 7; ++c)
    {
        const auto& data = Lro::strikeTones[c];
        const auto& sheet = CandidateSheet::toneLists[c];
        // Unused places at the end of a sheet list are null, so the number of non-null names is
        // its length.
        const auto sheetCount = (int) std::count_if (sheet.begin(), sheet.end(), [] (const char* n) { return n != nullptr; });
        // Stops the test on a mismatch, since the loop below reads the sheet up to the data's
        // count and could otherwise reach a null name.
        ASSERT_EQ (data.count, sheetCount) << c;

        for (int i = 0; i < data.count; ++i)
        {
            // Turned into a juce::String so that the checks compare characters, not pointers.
            const juce::String name (data.names[(size_t) i]);
            EXPECT_EQ (name, juce::String (sheet[(size_t) i])) << c << " " << i;
            // Agreement with the sheet alone would let a tone name misspelt in both places pass,
            // so each name must also be the custom choice or one of the known tones.
            EXPECT_TRUE (name == Lro::customSpectrumChoice || Lro::toneNames().contains (name)) << name;
        }
    }
}

// The notation reader itself must not let a typo pass as a different draw.
TEST (CandidateTables, SheetNotationReadsAsWritten)
{
    using namespace Lro::DrawNotation;
    // The expected draws are built with the DrawNotation helpers, not by parsing, so the reader is
    // not checked against itself.
    EXPECT_TRUE (sameDraw (CandidateSheet::parseDraw ("U(-6, 4)"), U (-6, 4)));
    EXPECT_TRUE (sameDraw (CandidateSheet::parseDraw ("L(0.15, 1)"), L (0.15f, 1)));
    EXPECT_TRUE (sameDraw (CandidateSheet::parseDraw ("0"), value (0)));
    EXPECT_TRUE (sameDraw (CandidateSheet::parseDraw ("50%: 0 else U(0, 0.3)"), chance (50, value (0), U (0, 0.3f))));
    EXPECT_TRUE (sameDraw (CandidateSheet::parseDraw ("50%: U(0, 0.15) else 20%: U(0, 0.03) else unchanged"),
                           chance (50, U (0, 0.15f), chance (20, U (0, 0.03f), keep()))));
    // The same numbers under another kind must differ. In the next line only the last branch
    // differs, a fixed 0 against leaving the value unchanged.
    EXPECT_FALSE (sameDraw (CandidateSheet::parseDraw ("U(-6, 4)"), L (-6, 4)));
    EXPECT_FALSE (sameDraw (CandidateSheet::parseDraw ("40%: U(0, 0.35) else 0"), chance (40, U (0, 0.35f), keep())));
    constexpr float picks[] { 1, 2, 2, 3 };
    EXPECT_TRUE (sameDraw (CandidateSheet::parseDraw ("Pick{1, 2, 2, 3}"), pick (picks)));
    // The missing bracket is caught in numbersIn, the missing "else" of the next line in
    // parseDraw.
    EXPECT_THROW (CandidateSheet::parseDraw ("U(1, 2"), std::invalid_argument);
    EXPECT_THROW (CandidateSheet::parseDraw ("30%: U(1, 2)"), std::invalid_argument);
}
} // namespace
