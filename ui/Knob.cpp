#include "ui/Knob.h"

#include "engine/text/ParamTable.h"
#include "ui/Palette.h"
#include "ui/SliderBinding.h"

namespace LroUi
{
Knob::Knob (Lirondo4Processor& processor, int paramIndexToUse, const juce::String& labelToUse,
            std::function<void (int)> onChange)
    : paramIndex (paramIndexToUse), label (labelToUse)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // 270 degrees clockwise from half past seven over the top to half past four.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f,
                                true);
    slider.setMouseDragSensitivity (180);
    bindSlider (*this, slider, processor, paramIndex, attachment, std::move (onChange));
    // The brass takes long to draw and changes only with the value: the window's animated repaints
    // reuse the picture, which the value change (its repaint) renews.
    setBufferedToImage (true);
}

Knob::~Knob() = default;

void Knob::resized()
{
    slider.setBounds (0, 16, getWidth(), juce::jmax (0, juce::jmax (0, getHeight() - 16) - 17));
}

void Knob::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    drawLabel (g, label, { 0.0f, 0.0f, width, 14.0f }, juce::Justification::centred);

    g.setFont (monoFont (11.0f));
    const auto text = Lro::formatParamValue (paramIndex, (float) slider.getValue());
    const auto hv = juce::jmin (height, 14.0f);
    g.setColour (juce::Colour (0xcc000000));
    g.drawText (text, juce::Rectangle<float> (0.0f, height - hv + 1.0f, width, hv), juce::Justification::centred, true);
    g.setColour (juce::Colour (labelSand));
    g.drawText (text, juce::Rectangle<float> (0.0f, height - hv, width, hv), juce::Justification::centred, true);
}
} // namespace LroUi
