#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Lro
{

// Reads a leading number the way juce::String::getDoubleValue does (leading white space skipped, the
// words for infinity and not-a-number accepted, no number reads 0), except that an exponent too long
// for JUCE's int arithmetic gives the infinity or zero it stands for instead of overflowing.
double readLeadingDouble (const juce::String& text);

// Reads a leading decimal integer the way juce::String::getIntValue does, which is the C library's atoi
// (white space, an optional sign, digits; a value beyond 64 bits saturates, then the low 32 bits are
// kept), without relying on atoi's undefined overflow.
int32_t readLeadingInt (const juce::String& text);

} // namespace Lro
