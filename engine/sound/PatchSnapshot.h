#pragma once

#include "engine/text/ParamTable.h"
#include "engine/sound/ShapeData.h"

#include <juce_core/juce_core.h>

namespace Lro
{

// A whole sound: the unit of the undo history, of patch reading and of the randomiser.
struct PatchSnapshot
{
    float values[numParams] {};
    ShapeData shape {};
    int32_t tone = -1; // -1 when the spectra come from no tone
    juce::String name;
    juce::String character;
};

} // namespace Lro
