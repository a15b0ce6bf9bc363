#include "ui/RandomJob.h"

#include "processor/Lirondo4Processor.h"

// SKELETON: the randomiser job and the undo history.
Lirondo4Editor::RandomJob::RandomJob (Lirondo4Editor& editorToPost, const Lro::PatchSnapshot& snapshotToUse,
                                      int32_t categoryToUse, int32_t lockMaskToUse, bool varyToUse)
    : juce::Thread ("Lirondo4 randomiser"),
      editor (&editorToPost),
      snapshot (snapshotToUse),
      category (categoryToUse),
      lockMask (lockMaskToUse),
      vary (varyToUse)
{
}

Lirondo4Editor::RandomJob::~RandomJob() { stopThread (4000); }

void Lirondo4Editor::RandomJob::run() {}

void Lirondo4Editor::startRandomJob (bool) {}

void Lirondo4Editor::applyRandomResult (const Lro::PatchSnapshot&) {}

void Lirondo4Editor::undoLast() {}
