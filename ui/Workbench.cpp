#include "ui/Workbench.h"

#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"

// SKELETON: the page is built but does nothing yet.
namespace LroUi
{
BarsEditor::BarsEditor (Lirondo4Processor& processorToEdit) : processor (processorToEdit) {}

void BarsEditor::mouseDown (const juce::MouseEvent& event) { setBarFromMouse (event.position); }

void BarsEditor::mouseDrag (const juce::MouseEvent& event) { setBarFromMouse (event.position); }

void BarsEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff1a0c05)); }

void BarsEditor::setBarFromMouse (juce::Point<float>) {}

Workbench::Workbench (Lirondo4Processor& processorToEdit, std::function<void (int)> onChangeToUse)
    : processor (processorToEdit), barsEditor (processorToEdit), onChange (std::move (onChangeToUse))
{
}

Workbench::~Workbench() = default;

void Workbench::paint (juce::Graphics&) {}

void Workbench::resized() {}

void Workbench::fillBars (const std::function<float (int)>&) {}

void Workbench::copyBarsToOther() {}

void Workbench::Inner::paint (juce::Graphics&) {}
} // namespace LroUi
