#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Lro
{

// Deepest element nesting accepted from outside text. JUCE's parser recurses once per level (and so
// does the element tree's destructor); a patch needs two.
constexpr int maxXmlNesting = 64;

// Parses XML text that came from outside (a patch file, a host's state) with JUCE's parser, after
// refusing what that parser cannot take safely: text that is not valid UTF-8, a document type
// declaration (its entities can expand without end), an entity reference whose name starts with '<'
// (JUCE parses such a name as elements), a character reference cut off by the end of the text (JUCE
// steps past the end), and nesting deeper than maxXmlNesting. Returns null for refused or malformed
// text.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The deepest element nesting that JUCE's parser would reach on this text, found without recursing
// and without building elements; -1 when the text holds something parseXmlSafely refuses.
int xmlNestingDepth (const juce::String& text, int stopAbove);

} // namespace Lro
