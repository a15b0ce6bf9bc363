#include "ui/Lirondo4Editor.h"

#include "engine/sound/FactoryPrograms.h"
#include "processor/Lirondo4Processor.h"

// SKELETON: the sound list, loading and saving.
void Lirondo4Editor::SoundBox::showPopup()
{
    if (beforePopup)
        beforePopup();

    juce::ComboBox::showPopup();
}

void Lirondo4Editor::refreshPatchList (bool)
{
    soundBox.clear (juce::dontSendNotification);
    int id = 1;
    for (const auto& program : Lro::factoryPrograms())
        soundBox.addItem (program.name, id++);
}

void Lirondo4Editor::soundChosen() {}

void Lirondo4Editor::loadPatch() {}

void Lirondo4Editor::loadChosenPatch (const juce::FileChooser&) {}

void Lirondo4Editor::loadListedPatch (const juce::File&) {}

void Lirondo4Editor::savePatch() {}

void Lirondo4Editor::saveChosenPatch (const juce::FileChooser&) {}
