/*
 * Tests how the processor's audio block exchanges data with other threads: shapes and voice resets
 * coming in, display data, scope ring, peak and level going out. Each test sets the processor's
 * shared fields directly, runs blocks of chosen lengths through the harness and reads the fields
 * back. Where contention matters, a helper thread keeps a spin lock taken for a whole scope, so
 * the block is certain to find it busy.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Holds a spin lock on another thread until released, as the editor would.
struct LockHolder
{
    juce::SpinLock& lock;
    std::atomic<bool> held { false }, release { false };
    // Declared last because members are initialised in order: the thread starts at once and uses
    // the lock and both flags.
    std::thread thread;

    explicit LockHolder (juce::SpinLock& l) : lock (l), thread ([this] {
        const juce::SpinLock::ScopedLockType scoped (lock);
        held = true;
        while (! release)
            std::this_thread::yield();
    })
    {
        // Returning only once the lock is taken means a block run after construction can't slip in
        // ahead of the thread.
        while (! held)
            std::this_thread::yield();
    }

    ~LockHolder()
    {
        // Must come before the join, which would otherwise wait forever on a thread still
        // spinning.
        release = true;
        thread.join();
    }
};

// Fills the shape as one flat run of floats, so ShapeData must hold at least 108 of them. The
// values all differ (0, 0.01, up to 1.07), so a partial or shifted copy shows up in the
// comparison.
Lro::ShapeData rampShape()
{
    Lro::ShapeData shape {};
    auto* values = reinterpret_cast<float*> (&shape);
    for (int i = 0; i < 108; ++i)
        values[i] = (float) i * 0.01f;
    return shape;
}

bool sameShape (const Lro::ShapeData& a, const Lro::ShapeData& b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}
} // namespace

TEST (BlockHandoff, NewShapeIsTakenOnceTheLockIsFree)
{
    ProcessorHarness host;
    host.run (32);
    EXPECT_FALSE (host->shapeChanged.load());

    const auto shape = rampShape();
    {
        // This scope has to end before LockHolder is built below: its thread needs the same lock,
        // and its constructor would wait forever.
        const juce::SpinLock::ScopedLockType lock (host->shapeLock);
        host->sharedShape = shape;
        host->shapeChanged = true;
    }

    {
        LockHolder editor (host->shapeLock);
        host.run (32);
        // The flag staying set is what makes a later block try again; the block that met the busy
        // lock left the old shape in use.
        EXPECT_TRUE (host->shapeChanged.load());
        EXPECT_FALSE (sameShape (host->audioShape, shape));
    }

    host.run (32);
    EXPECT_FALSE (host->shapeChanged.load());
    EXPECT_TRUE (sameShape (host->audioShape, shape));
}

TEST (BlockHandoff, VoiceResetRequestsAreActedOnOncePerBlock)
{
    ProcessorHarness host;
    host.noteOn (60);
    host.run (32);
    EXPECT_TRUE (host->keyDown[60]);

    host->voiceResetCount += 1;
    host->voiceResetCount += 1;
    host.noteOn (62, 100, 5); // arrives in the block of the reset: starts after it
    host.run (32);
    // Two requests before one block are caught up together: the seen count goes from 0 to 2 with a
    // single reset.
    EXPECT_EQ (host->voiceResetSeen, 2);
    EXPECT_FALSE (host->keyDown[60]);
    EXPECT_TRUE (host->keyDown[62]);

    // A block with no new request must not reset again, or the held note 62 would be lost.
    host.run (32);
    EXPECT_TRUE (host->keyDown[62]);
}

TEST (BlockHandoff, ResetRequestedBeforePrepareStillActs)
{
    ProcessorHarness host (0.0);
    host->voiceResetCount += 1;
    host->prepareToPlay (48000, 512);
    host.run (32);
    // The request has to survive prepareToPlay; if preparing cleared the count, this would stay 0.
    EXPECT_EQ (host->voiceResetSeen, 1);
}

TEST (BlockHandoff, BlockReturnsWhileTheEditorHoldsItsLocks)
{
    ProcessorHarness host;
    host->shapeChanged = true;
    // Both holders are declared after the host, so they let go before its locks are destroyed. A
    // block that waited for either lock would hang here, since they are released only at the end
    // of the test.
    LockHolder shape (host->shapeLock);
    LockHolder display (host->displayLock);
    for (int i = 0; i < 20; ++i)
        host.run (2048);
    EXPECT_TRUE (host->shapeChanged.load());
}

TEST (BlockHandoff, DisplayRefreshesAboutThirtyTimesASecond)
{
    ProcessorHarness host;
    // A marker value: a refresh with no note sounding overwrites it with -1, so finding 12 later
    // proves that no refresh happened.
    host->displayBlock.note = 12;
    host.run (256); // countdown starts at 0: the first block refreshes
    // 48000 / 30 = 1600 samples. The reload is the full interval, not reduced by the 256 samples
    // of the block that triggered it.
    EXPECT_EQ (host->displayCountdown, 1600);
    EXPECT_EQ (host->displayBlock.note, -1);
    EXPECT_EQ (host->displayBlock.lineCount, 0);

    host.run (0);
    EXPECT_EQ (host->displayCountdown, 1600);

    host->displayBlock.note = 12;
    host.render (1599, 1599);
    EXPECT_EQ (host->displayCountdown, 1);
    EXPECT_EQ (host->displayBlock.note, 12);

    {
        LockHolder editor (host->displayLock);
        host.run (1);
    }
    EXPECT_EQ (host->displayCountdown, 1600); // skipped refresh still reloads the countdown
    EXPECT_EQ (host->displayBlock.note, 12);
}

TEST (BlockHandoff, RingPeakAndLevel)
{
    ProcessorHarness host;
    host.render (100, 100);
    EXPECT_EQ (host->scopeWritePos.load(), 100);
    host.render (8192, 512);
    // 8192 samples are a whole number of turns of the ring, so the write position comes back to
    // 100.
    EXPECT_EQ (host->scopeWritePos.load(), 100);

    host->outputPeak = 1.0f;
    host->levelSmoothed = 1.0f;
    // An empty block still decays the meters once: the peak becomes 1.0 * 0.9 = 0.9, and the level
    // moves a fifth of the way to silence, 1.0 + (0 - 1.0) * 0.2 = 0.8.
    host.run (0);
    EXPECT_FLOAT_EQ (host->outputPeak.load(), 0.9f);
    EXPECT_FLOAT_EQ (host->outputLevel.load(), 0.8f);
    EXPECT_EQ (host->scopeWritePos.load(), 100);
}

TEST (BlockHandoff, RingHoldsTheMonoMixPeakTheLouderSideLevelTheSmoothedRms)
{
    ProcessorHarness host;
    host.setParam (Lro::Row::chorusMix, 1.0f); // the chorus sets left and right apart
    host.noteOn (60, 127);
    host.render (2048);

    for (int block = 0; block < 4; ++block)
    {
        // Taken before the block, because the expected ring positions, peak and level all start
        // from the previous values.
        const int start = host->scopeWritePos.load();
        const float peakBefore = host->outputPeak.load();
        const float levelBefore = host->levelSmoothed;
        host.run (300);

        const float* left = host.buffer.getReadPointer (0);
        const float* right = host.buffer.getReadPointer (1);
        float peak = 0.0f, sum = 0.0f, sideDifference = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            const float mono = (left[i] + right[i]) * 0.5f;
            EXPECT_EQ (host->scopeRing[(start + i) % Lirondo4Processor::scopeSize].load(), mono) << i;
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
            sum += mono * mono;
            sideDifference = std::max (sideDifference, std::abs (left[i] - right[i]));
        }
        // Guards the test itself: with equal sides, the mono mix and the louder side would have
        // the same peak, and the checks could not tell them apart.
        ASSERT_GT (sideDifference, 1e-4f);
        ASSERT_GT (peak, 1e-3f);

        EXPECT_FLOAT_EQ (host->outputPeak.load(), std::max (0.9f * peakBefore, peak));
        // For example, a previous level of 0.1 and a block RMS of 0.3 give 0.1 + 0.2 * 0.2 = 0.14.
        const float level = levelBefore + (std::sqrt (sum / 300.0f) - levelBefore) * 0.2f;
        EXPECT_NEAR (host->outputLevel.load(), level, 1e-6f + 1e-5f * level);
    }
}

TEST (BlockHandoff, MasterVolumeRampsOverFiftyMilliseconds)
{
    ProcessorHarness host;
    host.setParam (Lro::Row::master, 0.0f);
    host.run (1200);
    EXPECT_TRUE (host->masterGain.isSmoothing());
    // At 48000 Hz the ramp lasts 2400 samples, so 1200 is halfway: 0.4 on a straight line from 0.8
    // to 0.
    EXPECT_NEAR (host->masterGain.getCurrentValue(), 0.4f, 1e-4f);
    host.run (1200);
    EXPECT_FALSE (host->masterGain.isSmoothing());
    EXPECT_EQ (host->masterGain.getCurrentValue(), 0.0f);

    host.run (0); // an empty block does not advance the ramp
    EXPECT_EQ (host->masterGain.getCurrentValue(), 0.0f);
}
