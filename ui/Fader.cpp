/*
 * Lays out one parameter's fader as a text line over a horizontal slider; the constructor binds
 * the slider to the parameter, and paint reads the value back from the slider.
 */
#include "ui/Fader.h"

#include "engine/text/ParamTable.h"
#include "ui/Palette.h"
#include "ui/SliderBinding.h"

namespace LroUi
{
Fader::Fader (Lirondo4Processor& processor, int paramIndexToUse, std::function<void (int)> onChange)
    : paramIndex (paramIndexToUse)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    bindSlider (*this, slider, processor, paramIndex, attachment, std::move (onChange));
}

Fader::~Fader() = default;

void Fader::resized()
{
    // The slider starts right below the 17-pixel text line. A 200 x 40 fader gives it 188 x 22
    // pixels, and a component too small for both gives it size zero, never a negative one.
    slider.setBounds (6, 18, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 18));
}

void Fader::paint (juce::Graphics& g)
{
    const juce::Rectangle<int> line (0, 0, getWidth(), 17);

    g.setFont (uiFont (13.0f));
    g.setColour (juce::Colour (textCream));
    g.drawText (juce::String (Lro::paramSpecs[paramIndex].name).toUpperCase(), line,
                juce::Justification::centredLeft, true);

    g.setFont (monoFont (12.0f));
    g.setColour (juce::Colour (labelSand));
    g.drawText (Lro::formatParamValue (paramIndex, (float) slider.getValue()), line,
                juce::Justification::centredRight, true);
}
} // namespace LroUi
