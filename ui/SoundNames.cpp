/*
 * Builds two-word names by drawing a noun from one of seven lists and an adjective from a single
 * list that they all share.
 */
#include "ui/SoundNames.h"

namespace LroUi
{

const std::array<const char*, 24> nameAdjectives {
    "Copper", "Hollow", "Amber", "Glass", "Drifting", "Iron", "Velvet", "Smoke",
    "Tidal", "Ember", "Silver", "Rust", "Woven", "Distant", "Brittle", "Molten",
    "Pale", "Restless", "Lacquer", "Burnt", "Salt", "Slow", "Bent", "Night",
};

const std::array<std::array<const char*, 5>, 7> nameNouns { {
    { "Pluck", "Pick", "Harp", "Thread", "Spark" },
    { "Bow", "Viol", "Strings", "Rosin", "Fiddle" },
    { "Cave", "Choir", "Field", "Haze", "Tide" },
    { "Bell", "Chime", "Gong", "Bowl", "Tine" },
    { "Bass", "Low Wire", "Thump", "Growl", "Cello" },
    { "Lead", "Voice", "Line", "Singer", "Reed" },
    { "Storm", "Machine", "Swarm", "Feedback", "Spiral" },
} };

juce::String makeSoundName (int character, juce::Random& random)
{
    // Character 1 reads list 0, and anything above 7 is held at the last list: 9 gives 7 - 1 = 6.
    // Zero or a negative number spends one extra draw on choosing the list, so it shifts the
    // sequence of a seeded random.
    const int list = character > 0 ? std::min (character, (int) nameNouns.size()) - 1
                                   : random.nextInt ((int) nameNouns.size());
    const juce::String noun = nameNouns[(size_t) list][(size_t) random.nextInt ((int) nameNouns[0].size())];
    const juce::String adjective = nameAdjectives[(size_t) random.nextInt ((int) nameAdjectives.size())];
    return adjective + " " + noun;
}

} // namespace LroUi
