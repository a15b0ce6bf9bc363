#include "ui/Screen.h"

#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"

// SKELETON: paints only its ground.
namespace LroUi
{
Screen::Screen (Lirondo4Processor& processorToShow) : processor (processorToShow)
{
    // A floor, not 0 dB: the first paints would otherwise fill the whole plot.
    std::fill (std::begin (spectrumDb), std::end (spectrumDb), silentDb);
    setOpaque (true);
}

Screen::~Screen() = default;

void Screen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a0c05));
}
} // namespace LroUi
