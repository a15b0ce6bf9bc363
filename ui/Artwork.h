#pragma once

#include <juce_graphics/juce_graphics.h>

namespace LroUi
{
// The two embedded pictures, decoded through JUCE's image cache; a null image when one cannot be decoded.
juce::Image woodPicture();
juce::Image logoPicture();
} // namespace LroUi
