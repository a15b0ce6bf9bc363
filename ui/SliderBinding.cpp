/*
 * Ties a slider to one parameter row through an attachment, then adds the reset gesture and the
 * change callback in an order that matters.
 */
#include "ui/SliderBinding.h"

#include "engine/text/ParamTable.h"
#include "processor/Lirondo4Processor.h"

namespace LroUi
{
void bindSlider (juce::Component& owner, juce::Slider& slider, Lirondo4Processor& processor, int paramIndex,
                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                 std::function<void (int)> onChange)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::shiftModifier);
    owner.addAndMakeVisible (slider);

    const auto& spec = Lro::paramSpecs[paramIndex];
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                          spec.id, slider);
    // Follows the attachment, whose constructor installs a double-click value of its own and would
    // replace this one.
    slider.setDoubleClickReturnValue (true, (double) spec.def, juce::ModifierKeys::altModifier);

    // Set last, so the attachment's first update does not reach onChange. The owner is captured by
    // reference and must outlive the slider's callbacks.
    slider.onValueChange = [&owner, paramIndex, onChange = std::move (onChange)]
    {
        owner.repaint();
        if (onChange)
            onChange (paramIndex);
    };
}
} // namespace LroUi
