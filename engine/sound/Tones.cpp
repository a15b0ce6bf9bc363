/*
 * Holds the tone recipes and writes one of them into a sound's rows and spectra. applyTone and
 * toneNames both read the same static list, so a name's position in toneNames is the index that
 * applyTone expects. Each recipe pairs fixed row values with a function that gives the level of
 * partial n.
 */
#include "engine/sound/Tones.h"

#include <cmath>
#include <vector>

namespace Lro
{

namespace
{
    float inverse (int n) { return 1.0f / static_cast<float> (n); }
    float inverseRoot (int n) { return 1.0f / std::sqrt (static_cast<float> (n)); }
    bool isOdd (int n) { return n % 2 == 1; }

    // Built on first use by a thread-safe local static; read-only afterwards.
    const std::vector<ToneShape>& tones()
    {
        // The position here is the tone number saved in patches, so reordering would change what a
        // saved number means.
        static const std::vector<ToneShape> list {
            { "Soft", 6,
              [] (int n)
              {
                  // The same six levels stand in initShapeData and must be kept equal by hand. The
                  // range test below protects the six-entry array, since n runs up to 32.
                  constexpr float bars[] { 1.0f, 0.55f, 0.4f, 0.3f, 0.22f, 0.16f };
                  return n >= 1 && n <= 6 ? bars[n - 1] : 0.0f;
              },
              0, 0.0f, 0.0f, 0.0f, 0.0f },
            { "Bowed", 20, inverse, 0, 0.0f, 0.0f, 0.0f, 0.0f },
            { "Hollow", 20, [] (int n) { return isOdd (n) ? inverse (n) : 0.0f; }, 0, 0.0f, 0.0f, 0.0f, 0.0f },
            { "Reed", 24, [] (int n) { return isOdd (n) ? inverseRoot (n) : 0.3f / static_cast<float> (n); },
              0, 0.0f, 12.0f, 1500.0f, 0.5f },
            { "Vowel", 24, inverse, 0, 0.0f, 18.0f, 550.0f, 0.45f },
            { "Bell", 12, inverseRoot, 0, 0.12f, 0.0f, 0.0f, 0.0f },
            { "Glass", 32, [] (int n) { return n <= 5 ? 0.08f : 0.8f; }, 0, 0.04f, 0.0f, 0.0f, 0.0f },
            { "Primes", 32, [] (int) { return 0.7f; }, 4, 0.0f, 0.0f, 0.0f, 0.0f },
        };

        return list;
    }
}

void applyTone (float (&values)[numParams], ShapeData& shape, int index)
{
    const auto& list = tones();
    // Clamping keeps the lookup inside the list; -1, the mark for no tone, would select tone 0.
    const auto& t = list[static_cast<size_t> (juce::jlimit (0, static_cast<int> (list.size()) - 1, index))];

    values[Row::partials] = static_cast<float> (t.partials);
    values[Row::oddEven] = 0.0f;
    values[Row::sieve] = static_cast<float> (t.sieve);
    values[Row::stretch] = t.stretch;
    values[Row::fGain] = t.fGain;

    // Without a formant the old frequency and width stay, while fGain has already been set to 0.
    // Bell after Reed therefore leaves fFreq at 1500 Hz with no boost.
    if (t.fFreq > 0.0f)
    {
        values[Row::fFreq] = t.fFreq;
        values[Row::fWidth] = t.fWidth;
    }

    // Fills all 32 bars even when the tone uses fewer partials: Bowed sets partials to 20, yet bar
    // 32 still gets 0.03.
    for (int n = 1; n <= numBars; ++n)
    {
        // Rounds to hundredths, so 1/3 becomes 0.33.
        const float a = std::round (t.amplitude (n) * 100.0f) / 100.0f;
        shape.barsA[n - 1] = a;
        shape.barsB[n - 1] = a;
    }
}

const juce::StringArray& toneNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray result;

        for (const auto& t : tones())
            result.add (t.name);

        return result;
    }();

    return names;
}

const juce::StringArray& characterNames()
{
    static const juce::StringArray names { "Any", "Pluck", "Bowed", "Pad", "Bell", "Bass", "Lead", "Wild" };
    return names;
}

} // namespace Lro
