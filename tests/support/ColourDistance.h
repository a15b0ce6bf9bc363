#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace LroTest
{
// Largest difference of the three colour channels.
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}
} // namespace LroTest
