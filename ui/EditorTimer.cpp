#include "ui/Lirondo4Editor.h"

#include "processor/Lirondo4Processor.h"

// SKELETON: the timer, the view switch, "All off", the tone menu and the octave keys.
void Lirondo4Editor::timerCallback() {}

void Lirondo4Editor::syncPatchDisplay() {}

void Lirondo4Editor::toggleWorkbench() {}

void Lirondo4Editor::silenceAllVoices() {}

void Lirondo4Editor::toneChosen() {}

bool Lirondo4Editor::OctaveKeys::keyPressed (const juce::KeyPress&, juce::Component*) { return false; }
