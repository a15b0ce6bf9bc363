/*
 * Checks how an optional stop flag acts on judging and rendering a sound: unset, it leaves the
 * measures as they are; set beforehand, it keeps the outputs untouched; set from another thread,
 * it cuts a long render short. The flag is the one object both threads use while the render runs,
 * and the results are read after the join.
 */
#include "engine/sound/Audition.h"
#include "engine/sound/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
const Lro::FactoryProgram& padProgram() { return Lro::factoryPrograms()[2]; }

TEST (AuditionStop, AnUnsetStopRequestChangesNothing)
{
    const auto& program = padProgram();
    const std::atomic<bool> keepGoing { false };
    const auto plain = Lro::judgeSound (program.values, program.shape, false);
    const auto watched = Lro::judgeSound (program.values, program.shape, false, &keepGoing);

    EXPECT_TRUE (watched.valid);
    // Exact equality is meant: polling the flag must not shift a result by even a rounding error.
    EXPECT_EQ (watched.loudnessDb, plain.loudnessDb);
    EXPECT_EQ (watched.brightnessHz, plain.brightnessHz);
    EXPECT_EQ (watched.decayDb, plain.decayDb);
}

TEST (AuditionStop, AStopRequestBeforeTheFirstBlockRendersNothing)
{
    const auto& program = padProgram();
    const std::atomic<bool> stop { true };
    Lro::SoundMeasures record;
    // Three distinct marker values, so a write to an output or a swap between two of them would
    // show.
    float loudness = 1.0f, brightness = 2.0f, decay = 3.0f;
    const int note = 60;
    Lro::renderAudition (program.values, program.shape, &note, 1, 1.6f, 4.5f, record, loudness, brightness, decay, &stop);

    EXPECT_FALSE (record.valid);
    EXPECT_EQ (loudness, 1.0f);
    EXPECT_EQ (brightness, 2.0f);
    EXPECT_EQ (decay, 3.0f);
}

TEST (AuditionStop, AStopRequestDuringARenderEndsItAtOnceAsInvalid)
{
    // A chord held for 30 seconds: seconds of work, unless the stop is seen block by block.
    const auto& program = padProgram();
    const int chord[] { 48, 55, 60, 64 };
    std::atomic<bool> stop { false };
    Lro::SoundMeasures record;
    float loudness = 0.0f, brightness = 0.0f, decay = 0.0f;

    std::thread audition ([&]
    {
        Lro::renderAudition (program.values, program.shape, chord, 4, 30.0f, 1.0f, record, loudness, brightness,
                             decay, &stop);
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    // The join orders the render thread's plain writes to record before the read below; without it
    // that read would be a data race.
    audition.join();
    const auto waited = std::chrono::steady_clock::now() - asked;

    EXPECT_FALSE (record.valid);
    EXPECT_LT (waited, std::chrono::milliseconds (250));
}
} // namespace
