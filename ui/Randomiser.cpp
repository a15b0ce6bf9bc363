/*
 * Runs the search on a thread of its own and brings the result back to the editor on the message
 * thread. startRandomJob captures the sound and disables both buttons; run() searches and posts;
 * the posted call ends in applyRandomResult or keepSoundWithoutResult, which both enable the
 * buttons again. Applied results push the previous sound onto the undo history that undoLast pops.
 */
#include "ui/RandomJob.h"

#include "processor/Lirondo4Processor.h"
#include "ui/RandomSearch.h"

namespace
{
constexpr size_t randomResultHistoryLimit = 40;
// stopThread kills the thread by force once this has passed, so it must stay well above the time
// one audition block takes.
constexpr int stopWaitMs = 4000;
} // namespace

Lirondo4Editor::RandomJob::RandomJob (Lirondo4Editor& editorToPost, const Lro::PatchSnapshot& snapshotToUse,
                                      int32_t categoryToUse, int32_t lockMaskToUse, bool varyToUse)
    : juce::Thread ("Lirondo4 randomiser"),
      editor (&editorToPost),
      snapshot (snapshotToUse),
      category (categoryToUse),
      lockMask (lockMaskToUse),
      vary (varyToUse)
{
    // The search polls stopRequest, not the thread, so an exit request reaches it only through
    // this listener.
    addListener (this);
}

Lirondo4Editor::RandomJob::~RandomJob()
{
    // Comes before removeListener, or the exit signal would not raise stopRequest. It also ends
    // run() before the members it reads are destroyed.
    stopThread (stopWaitMs);
    removeListener (this);
}

void Lirondo4Editor::RandomJob::exitSignalSent() { stopRequest = true; }

void Lirondo4Editor::RandomJob::run()
{
    juce::Random random;
    random.setSeedRandomly();

    const auto found = LroUi::searchForSound (snapshot, category, lockMask, vary, random, stopRequest,
                                              LroUi::offlineAudition (stopRequest));

    // The exit request may arrive after the search has finished, hence both tests.
    if (threadShouldExit() || found.outcome == LroUi::SearchResult::Outcome::stopped)
        return;

    // The message queue owns this until it has run; an editor closed by then is not touched.
    juce::MessageManager::callAsync ([target = editor, result = found]
    {
        if (target == nullptr)
            return;

        if (result.outcome == LroUi::SearchResult::Outcome::noStableSound)
            target->keepSoundWithoutResult();
        else
            target->applyRandomResult (result.sound);
    });
}

void Lirondo4Editor::startRandomJob (bool vary)
{
    if (randomJob != nullptr && randomJob->isThreadRunning())
        return;

    int32_t lockMask = 0;
    // Button i sets bit i: buttons 0 and 2 lit give 5. The button order must therefore match the
    // group bits.
    for (int i = 0; i < lockButtons.size(); ++i)
        if (lockButtons[i]->getToggleState())
            lockMask |= 1 << i;

    // Item ids start at 1, and 0 means nothing is selected, which becomes Any.
    const int32_t category = std::max (0, characterBox.getSelectedId() - 1);

    randomJob = std::make_unique<RandomJob> (*this, processorRef.captureSnapshot(), category, lockMask, vary);
    randomiseButton.setButtonText ("Listening");
    randomiseButton.setEnabled (false);
    varyButton.setEnabled (false);
    randomJob->startThread (juce::Thread::Priority::normal);
}

void Lirondo4Editor::applyRandomResult (const Lro::PatchSnapshot& result)
{
    // Captured now, not at the job's start, so undo also brings back changes made while the search
    // ran.
    undoHistory.push_back (processorRef.captureSnapshot());
    if (undoHistory.size() > randomResultHistoryLimit)
        undoHistory.erase (undoHistory.begin());

    processorRef.applySnapshot (result);
    readyForNextRandomJob();
    shownPatchName = {};
}

void Lirondo4Editor::keepSoundWithoutResult()
{
    readyForNextRandomJob();
    dialogs.tell ("No new sound", "Every sound the randomiser tried was unstable. The sound is unchanged.");
}

void Lirondo4Editor::readyForNextRandomJob()
{
    randomiseButton.setButtonText ("Randomise");
    randomiseButton.setEnabled (true);
    varyButton.setEnabled (true);
}

void Lirondo4Editor::undoLast()
{
    if (undoHistory.empty())
        return;

    // The sound being replaced is not stored, so an undo cannot itself be undone.
    processorRef.applySnapshot (undoHistory.back());
    undoHistory.pop_back();
    shownPatchName = {};
}
