#pragma once

#include "engine/text/ParamTable.h"
#include "engine/sound/ShapeData.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lro
{

struct FactoryProgram
{
    juce::String name;
    float values[numParams];  // plain values by table row
    ShapeData shape;
    int32_t tone;             // index of the tone that made the spectra
};

// One value of a program that differs from the table default or from its tone.
struct ParamOverride
{
    const char* id;  // a paramSpecs identifier
    float value;     // plain value, taken as it stands
};

// Table defaults, then the named tone (tone 0 when no tone has that name), then the overrides in
// order; an identifier that names no row is written to row 0.
FactoryProgram makeFactoryProgram (const char* name, const char* toneName,
                                   const ParamOverride* overrides, size_t numOverrides);

template <size_t N>
FactoryProgram makeFactoryProgram (const char* name, const char* toneName, const ParamOverride (&overrides)[N])
{
    return makeFactoryProgram (name, toneName, overrides, N);
}

// The nine factory programs, built once on first use; entry i is the host's program i.
const std::vector<FactoryProgram>& factoryPrograms();

} // namespace Lro
