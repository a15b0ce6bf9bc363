#pragma once

#include "engine/sound/PatchSnapshot.h"

#include <juce_core/juce_core.h>

namespace Lro
{

// A patch file is a few kilobytes; anything larger is not one.
constexpr juce::int64 maxPatchFileBytes = 1 << 20;

// Fills `record` from the root element of a parsed patch file: rows 0..78 from its "param" children
// (clamped to their ranges; identifiers that name no row are skipped; row 79 keeps the default of
// master), the shape from its first "shape" child over the defaults, and name, tone and character from
// its attributes. Numbers that read as infinite or not-a-number keep the default of their row or
// shape slot. Returns false, leaving `record` untouched, when the root is not "Lirondo4Patch".
bool readPatchXml (const juce::XmlElement& root, PatchSnapshot& record);

// Parses patch text and reads it with readPatchXml; `record` changes only when this returns true.
bool readPatchText (const juce::String& text, PatchSnapshot& record);

// Reads a patch file: only a regular file (a link is followed) of at most maxPatchFileBytes of UTF-8,
// opened so that a device or a pipe can never block the caller. `record` changes only on success.
bool readPatchFile (const juce::File& file, PatchSnapshot& record);

} // namespace Lro
