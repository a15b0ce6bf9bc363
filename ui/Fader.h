#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Lirondo4Processor;

namespace LroUi
{
// A horizontal fader bound to one parameter row, with the row's name and value text on one line above.
class Fader : public juce::Component
{
public:
    Fader (Lirondo4Processor& processor, int paramIndex, std::function<void (int)> onChange);
    ~Fader() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    int paramIndex;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Fader)
};
} // namespace LroUi
