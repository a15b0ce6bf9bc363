#include "engine/sound/PatchReader.h"
#include "engine/sound/PatchWriter.h"
#include "engine/text/SafeXml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
int elementDepth (const juce::XmlElement& element)
{
    int deepest = 0;
    for (const auto* child : element.getChildIterator())
        deepest = juce::jmax (deepest, elementDepth (*child));
    return deepest + 1;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

// Patch text from anywhere: the reader must refuse or read it, and what it reads must be a sound the
// writer can write and the reader read back the same.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    // Whatever the parser accepts stays within its nesting limit (text elements count as a level).
    if (const auto parsed = Lro::parseXmlSafely (text))
        check (elementDepth (*parsed) <= Lro::maxXmlNesting + 1);

    Lro::PatchSnapshot sound;
    sound.name = "untouched";

    if (! Lro::readPatchText (text, sound))
    {
        check (sound.name == "untouched");
        return 0;
    }

    for (int row = 0; row < Lro::numParams; ++row)
    {
        const auto& spec = Lro::paramSpecs[row];
        check (sound.values[row] >= spec.min && sound.values[row] <= spec.max);
    }

    for (const float value : sound.shape.barsA)
        check (std::isfinite (value));

    Lro::PatchSnapshot back;
    check (Lro::readPatchText (Lro::patchFileText (sound), back));

    for (int row = 0; row < Lro::numParams; ++row)
        check (back.values[row] == sound.values[row]);

    check (back.tone == sound.tone);
    return 0;
}
