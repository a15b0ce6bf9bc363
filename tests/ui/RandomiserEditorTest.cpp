#include "EditorFixture.h"
#include "engine/sound/Tones.h"
#include "ui/RandomJob.h"

#include <chrono>
#include <cstring>
#include <memory>

namespace
{
// Runs the message loop until `done` holds or `milliseconds` have passed; true when it held.
template <typename Condition>
bool pumpUntil (Condition done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}

// Catches what JUCE logs, such as the line it writes when it has to kill a thread.
struct LogCatcher : juce::Logger
{
    LogCatcher() { juce::Logger::setCurrentLogger (this); }
    ~LogCatcher() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// What a job could change on the processor: the sound, its names and the voices.
struct ProcessorState
{
    Lro::PatchSnapshot sound;
    int32_t voiceResets;

    explicit ProcessorState (Lirondo4Processor& processor)
        : sound (processor.captureSnapshot()), voiceResets (processor.voiceResetCount.load())
    {
    }

    bool operator== (const ProcessorState& other) const
    {
        return std::memcmp (sound.values, other.sound.values, sizeof (sound.values)) == 0
               && std::memcmp (&sound.shape, &other.sound.shape, sizeof (sound.shape)) == 0
               && sound.tone == other.sound.tone && sound.name == other.sound.name
               && sound.character == other.sound.character && voiceResets == other.voiceResets;
    }
};

Lro::PatchSnapshot namedSound (Lirondo4Processor& processor, const juce::String& name, float tilt)
{
    auto sound = processor.captureSnapshot();
    sound.name = name;
    sound.character = "Pad";
    sound.values[Lro::Row::tilt] = tilt;
    return sound;
}

class Randomiser : public LroUiTest::EditorTest
{
protected:
    void TearDown() override
    {
        editor.reset();
        LroUiTest::pumpMessages (20); // results posted to a closed editor must find it gone
        EditorTest::TearDown();
    }

    bool resultArrived() const { return editor->randomiseButton.getButtonText() == "Randomise"; }
};

TEST_F (Randomiser, AJobShowsListeningAndBlocksAnotherStartUntilItsResultIsApplied)
{
    const auto before = processor->captureSnapshot();
    const bool undoUsable = editor->undoButton.isEnabled();
    editor->startRandomJob (false);
    auto* job = editor->randomJob.get();
    ASSERT_NE (job, nullptr);

    EXPECT_EQ (editor->randomiseButton.getButtonText(), "Listening");
    EXPECT_FALSE (editor->randomiseButton.isEnabled());
    EXPECT_FALSE (editor->varyButton.isEnabled());
    EXPECT_EQ (editor->undoButton.isEnabled(), undoUsable); // a job leaves Undo as it was
    EXPECT_EQ (job->getThreadName(), "Lirondo4 randomiser");

    editor->startRandomJob (true);
    EXPECT_EQ (editor->randomJob.get(), job);
    EXPECT_FALSE (job->vary);

    ASSERT_TRUE (pumpUntil ([this] { return resultArrived(); }, 30000));
    EXPECT_TRUE (editor->randomiseButton.isEnabled());
    EXPECT_TRUE (editor->varyButton.isEnabled());
    // The next tick of the editor's timer shows the new sound and offers to undo it.
    EXPECT_TRUE (pumpUntil ([this] { return editor->undoButton.isEnabled(); }, 2000));
    ASSERT_EQ (editor->undoHistory.size(), 1u);
    EXPECT_EQ (editor->undoHistory[0].name, before.name);
    EXPECT_NE (processor->getPatchName(), before.name);
    EXPECT_TRUE (Lro::characterNames().contains (processor->captureSnapshot().character));
    EXPECT_NE (processor->captureSnapshot().character, "Any");
}

TEST_F (Randomiser, AJobTakesTheLitLocksTheCharacterAndTheCurrentSound)
{
    editor->lockButtons[1]->setToggleState (false, juce::dontSendNotification); // String
    editor->lockButtons[3]->setToggleState (false, juce::dontSendNotification); // Shape
    editor->characterBox.setSelectedId (6, juce::dontSendNotification);         // Bass
    processor->applySnapshot (namedSound (*processor, "Before", 3.0f));

    editor->startRandomJob (true);
    auto& job = *editor->randomJob;
    job.stopThread (4000);

    EXPECT_EQ (job.lockMask, 1 | 4 | 16);
    EXPECT_EQ (job.category, 5);
    EXPECT_TRUE (job.vary);
    EXPECT_EQ (job.snapshot.name, "Before");
    EXPECT_EQ (job.snapshot.values[Lro::Row::tilt], 3.0f);

    // No character chosen counts as "Any"; no lock lit passes 0, which the job reads as every group.
    editor->characterBox.setSelectedId (0, juce::dontSendNotification);
    for (auto* lock : editor->lockButtons)
        lock->setToggleState (false, juce::dontSendNotification);
    editor->startRandomJob (false);
    editor->randomJob->stopThread (4000);
    EXPECT_EQ (editor->randomJob->category, 0);
    EXPECT_EQ (editor->randomJob->lockMask, 0);
}

TEST_F (Randomiser, ResultsKeepFortySoundsToUndoAndLoadsKeepEveryOne)
{
    for (int i = 0; i < 41; ++i)
        editor->applyRandomResult (namedSound (*processor, "Result " + juce::String (i), (float) i * 0.1f));

    ASSERT_EQ (editor->undoHistory.size(), 40u);
    // The 41st push dropped the oldest: the factory sound before the first result.
    EXPECT_EQ (editor->undoHistory.front().name, "Result 0");
    EXPECT_EQ (editor->undoHistory.back().name, "Result 39");

    // Patch loads push without a limit; a result afterwards drops only one entry.
    for (int i = 0; i < 5; ++i)
        editor->undoHistory.push_back (namedSound (*processor, "Loaded " + juce::String (i), 0.0f));
    editor->applyRandomResult (namedSound (*processor, "After loads", 1.0f));
    EXPECT_EQ (editor->undoHistory.size(), 45u);
    EXPECT_EQ (editor->undoHistory.front().name, "Result 1");
    EXPECT_EQ (editor->undoHistory.back().name, "Result 40");
}

TEST_F (Randomiser, UndoStepsBackThroughResultsAndDoesNothingWhenEmpty)
{
    const ProcessorState start (*processor);
    editor->undoLast();
    EXPECT_TRUE (ProcessorState (*processor) == start);

    for (int i = 0; i < 3; ++i)
    {
        editor->applyRandomResult (namedSound (*processor, "Result " + juce::String (i), -2.0f + (float) i));
        EXPECT_EQ (editor->randomiseButton.getButtonText(), "Randomise");
        EXPECT_TRUE (editor->shownPatchName.isEmpty());
    }
    EXPECT_EQ (processor->getPatchName(), "Result 2");

    editor->undoLast();
    EXPECT_EQ (processor->getPatchName(), "Result 1");
    editor->shownPatchName = "shown";
    editor->undoLast();
    EXPECT_TRUE (editor->shownPatchName.isEmpty());
    editor->undoLast();
    EXPECT_TRUE (editor->undoHistory.empty());

    // Back to the sound before the first result, bit for bit (the voices were reset on the way).
    const ProcessorState back (*processor);
    EXPECT_EQ (std::memcmp (back.sound.values, start.sound.values, sizeof (start.sound.values)), 0);
    EXPECT_EQ (back.sound.name, start.sound.name);
    EXPECT_EQ (back.sound.tone, start.sound.tone);
    EXPECT_EQ (back.sound.character, start.sound.character);
    EXPECT_EQ (std::memcmp (&back.sound.shape, &start.sound.shape, sizeof (start.sound.shape)), 0);

    const ProcessorState emptied (*processor);
    editor->undoLast();
    EXPECT_TRUE (ProcessorState (*processor) == emptied);
}

TEST_F (Randomiser, NoStableSoundKeepsTheSoundAndSaysSo)
{
    const ProcessorState before (*processor);
    editor->randomiseButton.setButtonText ("Listening");
    editor->randomiseButton.setEnabled (false);
    editor->varyButton.setEnabled (false);

    juce::StringArray told;
    editor->dialogs.tell = [&told] (const juce::String& title, const juce::String& text) { told.add (title + ": " + text); };
    editor->keepSoundWithoutResult();

    EXPECT_TRUE (ProcessorState (*processor) == before);
    EXPECT_TRUE (editor->undoHistory.empty());
    EXPECT_EQ (editor->randomiseButton.getButtonText(), "Randomise");
    EXPECT_TRUE (editor->randomiseButton.isEnabled());
    EXPECT_TRUE (editor->varyButton.isEnabled());
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].contains ("unstable")) << told[0];
}

TEST_F (Randomiser, ClosingTheEditorDuringAJobReturnsAtOnceWithoutKillingTheThread)
{
    const ProcessorState before (*processor);
    LogCatcher log;
    editor->startRandomJob (false);
    juce::Thread::sleep (30); // well inside the first audition

    const auto started = std::chrono::steady_clock::now();
    editor.reset();
    const auto closing = std::chrono::steady_clock::now() - started;

    EXPECT_LT (closing, std::chrono::milliseconds (500));
    EXPECT_FALSE (log.lines.joinIntoString ("\n").contains ("killing thread")) << log.lines.joinIntoString ("\n");
    LroUiTest::pumpMessages (200);
    EXPECT_TRUE (ProcessorState (*processor) == before);
}

TEST_F (Randomiser, AResultThatArrivesAfterTheEditorClosedIsDropped)
{
    const ProcessorState before (*processor);
    editor->startRandomJob (false);

    // The job runs to its end without the message loop: its result waits in the queue, and the job
    // has touched nothing of the processor meanwhile.
    ASSERT_TRUE (editor->randomJob->waitForThreadToExit (30000));
    EXPECT_TRUE (ProcessorState (*processor) == before);

    editor.reset();
    LroUiTest::pumpMessages (200);
    EXPECT_TRUE (ProcessorState (*processor) == before);
}

TEST_F (Randomiser, DeletingAJobStopsItsThread)
{
    auto job = std::make_unique<Lirondo4Editor::RandomJob> (*editor, processor->captureSnapshot(), 3, 31, false);
    job->startThread();
    juce::Thread::sleep (30);
    ASSERT_TRUE (job->isThreadRunning());

    LogCatcher log;
    const auto started = std::chrono::steady_clock::now();
    job.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (500));
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
}
} // namespace
