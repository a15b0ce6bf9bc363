#include "engine/sound/PatchReader.h"
#include "engine/sound/PatchWriter.h"
#include "engine/text/SafeXml.h"

#include <array>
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

    const auto lists = [] (const Lro::ShapeData& shape)
    {
        return std::array<std::pair<const float*, int>, 4> { { { shape.barsA, Lro::numBars }, { shape.barsB, Lro::numBars },
                                                               { shape.curveOT, 2 * Lro::curvePoints },
                                                               { shape.curveF, 2 * Lro::curvePoints } } };
    };

    for (const auto& [list, size] : lists (sound.shape))
        for (int i = 0; i < size; ++i)
            check (std::isfinite (list[i]));

    Lro::PatchSnapshot back;
    check (Lro::readPatchText (Lro::patchFileText (sound), back));

    for (int row = 0; row < Lro::numParams; ++row)
        check (back.values[row] == sound.values[row]);

    // The shape is written with four decimals.
    const auto written = lists (sound.shape);
    const auto read = lists (back.shape);
    for (size_t k = 0; k < written.size(); ++k)
        for (int i = 0; i < written[k].second; ++i)
        {
            const double was = written[k].first[i];
            check (std::abs (read[k].first[i] - was) <= 5.0e-5 + 1.0e-6 * std::abs (was));
        }

    check (back.tone == sound.tone);
    check (back.name == sound.name);
    check (back.character == sound.character);
    return 0;
}
