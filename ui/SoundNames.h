#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace LroUi
{

// The words a randomised sound is named from: an adjective, then a noun of its character.
extern const std::array<const char*, 24> nameAdjectives;
extern const std::array<std::array<const char*, 5>, 7> nameNouns; // Pluck, Bowed, Pad, Bell, Bass, Lead, Wild

// "Adjective Noun" for a character (1 Pluck ... 7 Wild); "Any" (0) takes the nouns of a random character.
juce::String makeSoundName (int character, juce::Random& random);

} // namespace LroUi
