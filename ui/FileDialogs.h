#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace LroUi
{
// What a file dialog asks for: its title, the file or folder it starts at, its pattern and JUCE's
// FileBrowserComponent flags.
struct FileDialogRequest
{
    juce::String title;
    juce::File startingFile;
    juce::String pattern;
    int flags = 0;
};

// The editor's dialogs. Each returns at once and answers later on the message thread; tests put in
// answers of their own, so that no window is needed.
struct Dialogs
{
    // Calls back with the chosen file, or with an empty file when the user cancelled.
    std::function<void (const FileDialogRequest&, std::function<void (const juce::File&)>)> chooseFile;
    // A message the user dismisses.
    std::function<void (const juce::String& title, const juce::String& message)> tell;
    // A question; calls back with true when the user pressed the confirming button.
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& confirmButton,
                        std::function<void (bool)>)>
        ask;

    // The windows a user sees: JUCE's file chooser (the platform's own where there is one), kept in
    // chooserSlot until the next dialog replaces it, and message boxes placed over owner.
    static Dialogs onScreen (juce::Component& owner, std::unique_ptr<juce::FileChooser>& chooserSlot);
};
} // namespace LroUi
