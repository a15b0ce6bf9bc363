/*
 * Turns a sound into the XML that readPatchXml reads back. The text and file functions both go
 * through createPatchXml, so they share one layout.
 */
#include "engine/sound/PatchWriter.h"

#include "engine/text/FloatText.h"

namespace Lro
{

std::unique_ptr<juce::XmlElement> createPatchXml (const PatchSnapshot& sound)
{
    auto root = std::make_unique<juce::XmlElement> ("Lirondo4Patch");
    root->setAttribute ("version", 1);
    root->setAttribute ("name", sound.name);
    root->setAttribute ("tone", (int) sound.tone);
    root->setAttribute ("character", sound.character);

    // Stopping at master leaves out that row alone only because it is the last one in the table.
    for (int row = 0; row < Row::master; ++row)
    {
        auto* param = root->createNewChildElement ("param");
        param->setAttribute ("id", paramSpecs[row].id);
        param->setAttribute ("value", (double) sound.values[row]);
    }

    auto* shape = root->createNewChildElement ("shape");
    // Four decimals are kept, so a bar of 1/13 is stored as 0.0769.
    shape->setAttribute ("barsA", floatsToText (sound.shape.barsA));
    shape->setAttribute ("barsB", floatsToText (sound.shape.barsB));
    shape->setAttribute ("curveOT", floatsToText (sound.shape.curveOT));
    shape->setAttribute ("curveF", floatsToText (sound.shape.curveF));
    return root;
}

juce::String patchFileText (const PatchSnapshot& sound)
{
    return createPatchXml (sound)->toString();
}

bool writePatchFile (const PatchSnapshot& sound, const juce::File& file)
{
    // Renames a copy, since the caller's sound must keep its own name; "Deep.xml" gives the name
    // "Deep".
    auto named = sound;
    named.name = file.getFileNameWithoutExtension();
    return createPatchXml (named)->writeTo (file);
}

} // namespace Lro
