#pragma once

#include "engine/sound/CandidateTables.h"
#include "engine/sound/PatchSnapshot.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The randomiser's candidate generators: plain functions on the job's copy of a sound and its random
// source. Character numbers are positions in characterNames (1 Pluck ... 7 Wild; 0 "Any" only reaches
// applyPostRules). A row a generator does not name keeps the value it had.
namespace Lro
{

// The lock bits of the randomiser's five groups.
namespace Group
{
    enum : int32_t { strike = 1, string = 2, motion = 4, shape = 8, effects = 16, all = 31 };
}

// The group bit of a table row, from its paramSpecs group ("env" and "filter" are both Shape).
int32_t groupBitOfRow (int row);

// One value of a law or a draw, for a row that holds `current`.
float drawValue (const Law& law, float current, juce::Random& random);
float drawValue (const Draw& draw, float current, juce::Random& random);

// Rows 0-25 and both spectra: a tone from the character's list (or a drawn spectrum), then the
// strike rows; spectrum B may become another tone's recipe to morph to.
void drawStrike (PatchSnapshot& candidate, int character, juce::Random& random);

// Spectrum A (and B equal to it) from a random count and slope of partials, with tone -1.
void drawCustomSpectrum (PatchSnapshot& candidate, juce::Random& random);

void drawString (PatchSnapshot& candidate, int character, juce::Random& random);   // rows 33-53
void drawMotion (PatchSnapshot& candidate, int character, juce::Random& random);   // rows 26-32
void drawShape (PatchSnapshot& candidate, int character, juce::Random& random);    // rows 55-69
void drawEffects (PatchSnapshot& candidate, int character, juce::Random& random);  // rows 71-78

// Nudges every continuous row of the groups in `mask` (level and master excepted) by a bell-shaped
// step of at most 0.18 of its range (of its logarithmic range for log rows).
void varySound (PatchSnapshot& candidate, int32_t mask, juce::Random& random);

// What every candidate passes before it is auditioned: one line has no spread or coupling, a bowed
// sound sustains, and every row ends finite, inside its range and whole where it must be.
void applyPostRules (PatchSnapshot& candidate, int character, juce::Random& random);

} // namespace Lro
