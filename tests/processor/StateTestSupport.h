#pragma once

#include "processor/Lirondo4Processor.h"

#include <cmath>
#include <string>

namespace StateTest
{

// A value set through its host parameter costs the normalisation round trip of its range: relative on
// the logarithmic rows, a share of the range on the others.
inline float roundTripTolerance (int row, float value, float logRelative = 1.0e-6f)
{
    const auto& spec = Lro::paramSpecs[row];
    return spec.logSkew ? logRelative * std::abs (value) : 1.0e-6f * (spec.max - spec.min);
}

inline void setParam (Lirondo4Processor& p, int row, float value)
{
    auto* param = p.parameters.getParameter (Lro::paramSpecs[row].id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline juce::MemoryBlock stateOf (Lirondo4Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The state's text: what follows the 8-byte header (magic, length), without the closing NUL.
inline std::string stateTextOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

} // namespace StateTest
