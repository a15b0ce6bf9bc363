/*
 * Fills the sound list and carries out choosing, loading and saving of patches. A choice or a
 * dialog's answer leads to a file, the file is read into a snapshot, and replaceSound stores the
 * current sound for undo before applying the new one. Saving runs the other way: the processor's
 * sound is captured, written under the file's name, and the list is rebuilt. File dialogs answer
 * through callbacks, so each flow is split into a method that asks and one that acts.
 */
#include "ui/Lirondo4Editor.h"

#include "engine/sound/FactoryPrograms.h"
#include "engine/sound/PatchReader.h"
#include "processor/Lirondo4Processor.h"
#include "ui/PatchFiles.h"

namespace
{
// Item ids tell the two kinds of sound apart: factory programs count up from 1, patch files from
// here. The programs must stay below this number or the ids would collide.
constexpr int firstPatchId = 1000;

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }
} // namespace

void Lirondo4Editor::SoundBox::showPopup()
{
    // The hook runs first so that the menu opens with whatever it has put into the list.
    if (beforePopup)
        beforePopup();

    juce::ComboBox::showPopup();
}

void Lirondo4Editor::refreshPatchList (bool rescan)
{
    // Without a notification, so that emptying the list is not taken for a choice by the user.
    soundBox.clear (juce::dontSendNotification);

    int id = 1;
    for (const auto& program : Lro::factoryPrograms())
        soundBox.addItem (program.name, id++);

    patchFiles.clear();

    // Without a rescan the file list stays empty and only the factory programs are offered.
    if (rescan)
        patchFiles = LroUi::listPatchFiles (LroUi::patchFolder (false));

    if (! patchFiles.isEmpty())
    {
        soundBox.addSectionHeading ("Your patches");

        // A file named only ".lirondo4" has no name to show, but keeps its place in the numbering.
        for (int i = 0; i < patchFiles.size(); ++i)
            if (const auto name = patchFiles.getReference (i).getFileNameWithoutExtension(); name.isNotEmpty())
                soundBox.addItem (name, firstPatchId + i);
    }

    shownPatchName = {};
    syncPatchDisplay();
}

void Lirondo4Editor::soundChosen()
{
    // Id 1002 means patchFiles[2] and id 3 means program 2. With nothing selected the id is 0,
    // which matches neither branch.
    const int id = soundBox.getSelectedId();

    if (id >= firstPatchId)
    {
        if (id - firstPatchId < patchFiles.size())
            loadListedPatch (patchFiles[id - firstPatchId]);
    }
    else if (id >= 1)
    {
        // This path does not go through replaceSound, so no undo entry is added here.
        processorRef.setCurrentProgram (id - 1);
    }
}

void Lirondo4Editor::loadPatch()
{
    const LroUi::FileDialogRequest request { "Load a Lirondo4 patch", LroUi::patchFolder (true), "*.lirondo4",
                                             juce::FileBrowserComponent::openMode
                                                 | juce::FileBrowserComponent::canSelectFiles };

    // The answer may come after the window has closed; the SafePointer is then null and the answer
    // is dropped.
    dialogs.chooseFile (request, [editor = SafePointer<Lirondo4Editor> (this)] (const juce::File& file)
    {
        if (editor != nullptr)
            editor->loadChosenPatch (file);
    });
}

void Lirondo4Editor::loadChosenPatch (const juce::File& file)
{
    // A cancelled dialog answers with no file at all.
    if (file.getFullPathName().isEmpty())
        return;

    Lro::PatchSnapshot sound;

    // The file is read into a local snapshot, so a failure leaves the current sound alone. Unlike
    // loadListedPatch, this keeps the name read from the file.
    if (! Lro::readPatchFile (file, sound))
    {
        reportUnreadablePatch (file);
        return;
    }

    replaceSound (sound);
}

void Lirondo4Editor::loadListedPatch (const juce::File& file)
{
    Lro::PatchSnapshot sound;

    if (Lro::readPatchFile (file, sound))
    {
        // A listed patch is known by its file's name, whatever name it holds inside.
        sound.name = file.getFileNameWithoutExtension();
        replaceSound (sound);
    }
    else
    {
        reportUnreadablePatch (file);
    }

    // The next tick shows the current sound again, also when the choice could not be loaded.
    shownPatchName = {};
}

void Lirondo4Editor::replaceSound (const Lro::PatchSnapshot& sound)
{
    // Loads keep every earlier sound: only the randomiser's results are limited in number.
    undoHistory.push_back (processorRef.captureSnapshot());
    // Has to follow the capture above, or undo would bring back the new sound instead of the old
    // one.
    processorRef.applySnapshot (sound);
    shownPatchName = {};
}

void Lirondo4Editor::reportUnreadablePatch (const juce::File& file)
{
    dialogs.tell ("The patch was not loaded",
                  quoted (file.getFileName()) + " could not be read as a Lirondo4 patch. The sound is unchanged.");
}

void Lirondo4Editor::savePatch()
{
    const auto folder = LroUi::patchFolder (true);
    auto name = processorRef.getPatchName();

    // A sound without a name still needs something to suggest as a file name.
    if (name.isEmpty())
        name = "Untitled";

    const LroUi::FileDialogRequest request { "Save a Lirondo4 patch", LroUi::suggestedPatchFile (folder, name),
                                             "*.lirondo4",
                                             juce::FileBrowserComponent::saveMode
                                                 | juce::FileBrowserComponent::canSelectFiles
                                                 | juce::FileBrowserComponent::warnAboutOverwriting };

    dialogs.chooseFile (request, [editor = SafePointer<Lirondo4Editor> (this)] (const juce::File& file)
    {
        if (editor != nullptr)
            editor->saveChosenPatch (file);
    });
}

void Lirondo4Editor::saveChosenPatch (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    // Typing "Brass" gives "Brass.lirondo4". If that file exists, the dialog's overwrite warning
    // did not cover it, so the question below is asked.
    const auto file = chosen.withFileExtension (".lirondo4");

    // The dialog asked about the name as typed; the extension may have made it the name of another file.
    if (file != chosen && file.existsAsFile())
    {
        dialogs.ask ("Replace the patch?",
                     quoted (file.getFileName()) + " already exists in " + quoted (file.getParentDirectory().getFullPathName())
                         + ". Replace it with the current sound?",
                     "Replace",
                     [editor = SafePointer<Lirondo4Editor> (this), file] (bool replace)
                     {
                         // The file is captured by value because this method has returned by the
                         // time the user may answer.
                         if (replace && editor != nullptr)
                             editor->writePatchTo (file);
                     });
        return;
    }

    writePatchTo (file);
}

void Lirondo4Editor::writePatchTo (const juce::File& file)
{
    // The sound as it is when the user confirms, under the file's name.
    auto sound = processorRef.captureSnapshot();
    // Only the captured copy is renamed here; the processor takes the name further down, once the
    // file is written.
    sound.name = file.getFileNameWithoutExtension();

    const auto result = LroUi::savePatchFile (sound, file);

    if (result.failed())
    {
        dialogs.tell ("The sound was not saved",
                      quoted (file.getFullPathName()) + " could not be written: " + result.getErrorMessage()
                          + ". Any file already there is unchanged.");
        return;
    }

    // Reached only after a successful write, so a failed save leaves the processor's name and
    // factory flag as they were. Both are set before writeExtraState is called.
    processorRef.setPatchName (sound.name);
    processorRef.setFactory (false);
    processorRef.writeExtraState();
    // The rescan brings the new file into the list.
    refreshPatchList (true);
}
