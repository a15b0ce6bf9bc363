#pragma once

#include "engine/sound/PatchSnapshot.h"

#include <juce_core/juce_core.h>

namespace LroUi
{
// The user's patch folder, Documents/Tovena/Lirondo4 Patches, with the documents folder as JUCE finds it
// (on Linux from ~/.config/user-dirs.dirs, else ~/Documents). Created first when asked; a failure to
// create it is left to whoever then uses the folder.
juce::File patchFolder (bool create);

// The patch files of a folder, not of its sub-folders, in the order of their full paths (on Linux by
// character code). Only regular files are listed: a pipe, a device or a link to one is left out, since
// opening it could block.
juce::Array<juce::File> listPatchFiles (const juce::File& folder);

// True for a regular file or a link to one; never opens the file.
bool isRegularFile (const juce::File& file);

// The file the save dialog suggests for a sound's name, inside the folder: the name without the
// characters a file name cannot hold, "Untitled" when nothing is left, then the extension.
juce::File suggestedPatchFile (const juce::File& folder, const juce::String& soundName);

// Writes the sound to the file under the file's own name (without its extension), through a temporary
// file that then replaces the target, so a failed save leaves an existing file as it was. The failure
// says why, in the system's words ("Permission denied", "No space left on device").
juce::Result savePatchFile (const Lro::PatchSnapshot& sound, const juce::File& file);
} // namespace LroUi
