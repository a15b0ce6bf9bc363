#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Lirondo4Processor;

namespace LroUi
{
// The slider set-up both controls share once their style is set: no text box, no velocity mode, bound
// to the row's parameter, a double-click (or alt-click) back to the row's default, and a repaint of the
// owner followed by onChange after every change of the value, whatever moved it.
void bindSlider (juce::Component& owner, juce::Slider& slider, Lirondo4Processor& processor, int paramIndex,
                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                 std::function<void (int)> onChange);
} // namespace LroUi
