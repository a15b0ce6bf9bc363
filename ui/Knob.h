#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Lirondo4Processor;

namespace LroUi
{
// A brass rotary knob bound to one parameter row, with its caption above and its value text below.
class Knob : public juce::Component
{
public:
    Knob (Lirondo4Processor& processor, int paramIndex, const juce::String& label,
          std::function<void (int)> onChange);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    int paramIndex;
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace LroUi
