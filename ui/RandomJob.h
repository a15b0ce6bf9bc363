#pragma once

#include "ui/Lirondo4Editor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// Invents or varies a sound off the message thread, auditions it and posts the result to the editor.
// Its members are written before the thread starts and only read afterwards. The thread's name is
// JUCE's own; the system may refuse it as too long, and nothing relies on the system's copy.
class Lirondo4Editor::RandomJob : public juce::Thread, private juce::Thread::Listener
{
public:
    RandomJob (Lirondo4Editor& editor, const Lro::PatchSnapshot& snapshot, int32_t category, int32_t lockMask,
               bool vary);
    // Stops the thread; an audition under way ends at its next block, so this never kills it.
    ~RandomJob() override;

    void run() override;

    juce::Component::SafePointer<Lirondo4Editor> editor;
    Lro::PatchSnapshot snapshot;
    int32_t category;
    int32_t lockMask;
    bool vary;

private:
    void exitSignalSent() override;

    // Raised by whoever asks the thread to exit (stopThread, signalThreadShouldExit); read by the
    // auditions at every block.
    std::atomic<bool> stopRequest { false };
};
