#pragma once

#include "ui/Lirondo4Editor.h"

#include <juce_core/juce_core.h>

// SKELETON: invents or varies a sound off the message thread, auditions it and posts the result.
class Lirondo4Editor::RandomJob : public juce::Thread
{
public:
    RandomJob (Lirondo4Editor& editor, const Lro::PatchSnapshot& snapshot, int32_t category, int32_t lockMask,
               bool vary);
    ~RandomJob() override;

    void run() override;

    juce::Component::SafePointer<Lirondo4Editor> editor;
    Lro::PatchSnapshot snapshot;
    int32_t category;
    int32_t lockMask;
    bool vary;
};
