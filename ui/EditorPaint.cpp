#include "ui/Lirondo4Editor.h"

#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"

// SKELETON: the wood, logo, meter, panels and captions.
void Lirondo4Editor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff120a06)); }

void Lirondo4Editor::paintBody (juce::Graphics& g) { g.drawImageAt (woodImage, 0, -8); }
