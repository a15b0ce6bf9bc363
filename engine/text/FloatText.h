#pragma once

#include <juce_core/juce_core.h>

namespace Lro
{

// The one number format for shape arrays, in the plug-in state and in patch files: every value with
// exactly four decimals, neighbours joined by one space.
juce::String floatsToText (const float (&values)[32]);
juce::String floatsToText (const float (&values)[22]);

// Reads that format back. Every single space ends an item (two spaces give an empty item, which reads
// 0); items beyond the array are ignored and array slots beyond the item count keep their values.
void textToFloats (const juce::String& text, float (&target)[32]);
void textToFloats (const juce::String& text, float (&target)[22]);

} // namespace Lro
