#pragma once

#include "engine/sound/PatchSnapshot.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Lro
{

// The patch element for a sound: "version", "name", "tone" and "character", then a "param" child for
// every row except master (the output volume belongs to the listener, not to the sound), then "shape".
std::unique_ptr<juce::XmlElement> createPatchXml (const PatchSnapshot& sound);

// The whole patch file for a sound as JUCE's default text format writes it (header, CRLF line ends,
// attribute lists wrapped after 60 characters).
juce::String patchFileText (const PatchSnapshot& sound);

// Writes the sound to `file` under the file's own name (without its extension). JUCE writes through a
// temporary file, so a failed write leaves an existing file as it was.
bool writePatchFile (const PatchSnapshot& sound, const juce::File& file);

} // namespace Lro
