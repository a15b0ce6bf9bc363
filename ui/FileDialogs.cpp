/*
 * Fills a Dialogs struct with functions that open JUCE's asynchronous windows, so that callers get
 * their answers through callbacks. The functions keep references to the owner and the chooser
 * slot, so both must outlive the struct and its copies.
 */
#include "ui/FileDialogs.h"

namespace LroUi
{
Dialogs Dialogs::onScreen (juce::Component& owner, std::unique_ptr<juce::FileChooser>& chooserSlot)
{
    Dialogs dialogs;

    dialogs.chooseFile = [&chooserSlot] (const FileDialogRequest& request, std::function<void (const juce::File&)> answer)
    {
        // The chooser must live until its callback has run, so the caller's slot owns it and not
        // this function. Assigning a new one destroys the chooser of the previous dialog.
        chooserSlot = std::make_unique<juce::FileChooser> (request.title, request.startingFile, request.pattern);
        chooserSlot->launchAsync (request.flags,
                                  [answer = std::move (answer)] (const juce::FileChooser& chooser)
                                  { answer (chooser.getResult()); });
    };

    // Asynchronous boxes: a plug-in may not run a modal loop inside its host.
    dialogs.tell = [&owner] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", &owner);
    };

    dialogs.ask = [&owner] (const juce::String& title, const juce::String& message, const juce::String& confirmButton,
                            std::function<void (bool)> answer)
    {
        // The box reports 1 for the confirming button and 0 for Cancel, which the callback turns
        // into true and false.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, confirmButton,
                                            "Cancel", &owner,
                                            juce::ModalCallbackFunction::create (
                                                [answer = std::move (answer)] (int result) { answer (result == 1); }));
    };

    return dialogs;
}
} // namespace LroUi
