#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Lro
{

// Deepest element nesting accepted from outside text. The element tree's destructor and the value
// tree built from it recurse once per level; a patch needs two, a plug-in state three.
constexpr int maxXmlNesting = 64;

// Most attributes accepted on one element. JUCE's element and value trees look an attribute up by
// walking the ones before it, so their cost grows with the square of this; a state's root has six.
constexpr int maxXmlAttributes = 1024;

// Parses XML text that came from outside (a patch file, a host's state) with expat and builds the
// element tree from its callbacks, without recursion; JUCE's own parser never sees the text. Only a
// well-formed document in UTF-8 (whatever its declaration says) is accepted; a document type
// declaration (its entities can expand without end), nesting deeper than maxXmlNesting or more than
// maxXmlAttributes on an element is refused. Text that is only white space makes no text element,
// comments and processing instructions none at all, as with JUCE's parser. Returns null for refused or
// malformed text.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

} // namespace Lro
