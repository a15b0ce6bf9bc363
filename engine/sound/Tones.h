#pragma once

#include "engine/text/ParamTable.h"
#include "engine/sound/ShapeData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace Lro
{

// A named partial recipe: fills both spectra and the partial-related rows of a sound.
struct ToneShape
{
    const char* name;
    int32_t partials;                      // written to row partials
    std::function<float (int)> amplitude;  // partial n (1 to 32) before rounding to hundredths
    int32_t sieve;                         // index into partialSetNames
    float stretch;
    float fGain;                           // dB
    float fFreq;                           // Hz; 0 when the tone brings no formant
    float fWidth;                          // octaves, used only with fFreq above 0
};

// Writes tone `index` (clamped to 0..7) into the rows partials, oddEven, sieve, stretch and fGain,
// into fFreq and fWidth when the tone has a formant, and into both spectra, which become equal.
// Every other row and both curves keep their values.
void applyTone (float (&values)[numParams], ShapeData& shape, int index);

// The eight tone names in tone order.
const juce::StringArray& toneNames();

// "Any" first: the character of every factory program and the readers' default.
const juce::StringArray& characterNames();

} // namespace Lro
