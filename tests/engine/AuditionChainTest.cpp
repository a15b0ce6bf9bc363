/*
 * Checks the audition renderer by rendering the same sound twice, once through renderAudition and
 * once through a chain assembled by hand, and comparing loudness, brightness, decay and validity
 * within a small tolerance. Each test copies a factory program, overrides the rows it needs,
 * derives a tail length and passes both renders the same notes and tail. Some tests also demand
 * that two renders differ, which shows that the tolerance is tight enough to notice the effect in
 * question. The last test uses the checked renderer as the yardstick for judgeSound.
 */
#include "engine/effects/Chorus.h"
#include "engine/effects/PeakLimiter.h"
#include "engine/effects/Reverb.h"
#include "engine/sound/Audition.h"
#include "engine/sound/FactoryPrograms.h"
#include "engine/voice/Voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// The audition's render against the chain it is documented to be, built here from the engine's own
// public pieces: voices, chorus (only above a mix of 0.001), reverb configured once, the volume as a
// plain gain, the limiter, all at 32 kHz in blocks of 128, with the notes released at the start of the
// block that reaches 1.6 s.

namespace
{
struct Measures
{
    float loudness = 0.0f, brightness = 0.0f, decay = 0.0f;
    bool valid = true;
};

// A private copy of a program's values and shape, so a test can override rows without touching the
// shared factory table.
struct Sound
{
    float values[Lro::numParams];
    Lro::ShapeData shape;

    explicit Sound (const Lro::FactoryProgram& program) : shape (program.shape)
    {
        std::copy (std::begin (program.values), std::end (program.values), values);
    }
};

// releaseAt is a sample position, passed separately from the tail so that a test can move the
// release while the render's length stays the same.
Measures referenceRender (const Sound& sound, const std::vector<int>& notes, float tailSeconds, int64_t releaseAt)
{
    namespace Row = Lro::Row;
    const float* p = sound.values;
    constexpr int block = 128;
    constexpr float rate = 32000.0f;

    const auto engine = std::make_unique<Lro::VoiceEngine>();
    Lro::ChorusState chorus;
    Lro::ReverbState reverb;
    Lro::PeakLimiter limiter;
    Lro::prepareVoices (*engine, rate);
    Lro::prepareChorus (chorus, rate);
    Lro::prepareReverb (reverb, rate);
    Lro::prepareLimiter (limiter, 32000.0);
    // Done once, before the first block, because the values do not change during a render.
    Lro::configureReverb (reverb, p[Row::size], p[Row::rdamp], p[Row::tailShift], p[Row::mix]);

    for (int note : notes)
        Lro::noteOn (*engine, p, note, 0.8f);

    // A tail of 0.2 s gives 1.8 s, about 57600 samples or 450 blocks. The last block is rendered
    // whole even when the total is not a multiple of 128.
    const auto total = (int64_t) ((double) (1.6f + tailSeconds) * 32000.0);
    Lro::AuditionMeter meter;
    Lro::SoundMeasures record;
    float left[block], right[block];
    bool released = false;

    for (int64_t position = 0; position < total; position += block)
    {
        // Only block starts are compared, so a release inside a block would wait for the next one;
        // 51200 is exactly 400 blocks. The flag keeps the note-offs from being sent again in every
        // later block.
        if (! released && position >= releaseAt)
        {
            for (int note : notes)
                Lro::noteOff (*engine, note);
            released = true;
        }

        // The buffers still hold the previous block's limited output, which must not leak into
        // this one.
        std::fill (std::begin (left), std::end (left), 0.0f);
        std::fill (std::begin (right), std::end (right), 0.0f);
        Lro::renderVoices (*engine, p, sound.shape, left, right, block);
        if (p[Row::chorusMix] > 0.001f)
            Lro::processChorus (chorus, left, right, block, p[Row::chorusMix], p[Row::chorusDepth], p[Row::chorusRate]);
        Lro::processReverb (reverb, left, right, block, p[Row::mix], p[Row::width]);
        // The gain comes before the limiter, so master also decides how hard the limiter has to
        // work.
        for (int i = 0; i < block; ++i)
        {
            left[i] *= p[Row::master];
            right[i] *= p[Row::master];
        }
        Lro::processLimiter (limiter, left, right, block);
        Lro::meterBlock (meter, left, right, block, record);
    }

    Measures m;
    Lro::measureFrames (meter, 32, m.loudness, m.brightness, m.decay);
    m.valid = record.valid;
    return m;
}

Measures rendered (const Sound& sound, const std::vector<int>& notes, float tailSeconds)
{
    Lro::SoundMeasures record;
    Measures m;
    Lro::renderAudition (sound.values, sound.shape, notes.data(), (int) notes.size(), 1.6f, tailSeconds, record,
                         m.loudness, m.brightness, m.decay);
    m.valid = record.valid;
    return m;
}

// Two renders agree to far better than any audible difference: 1e-4 of each measure.
bool close (float a, float b) { return std::abs (a - b) <= 1e-4f * std::max (1.0f, std::abs (b)); }

::testing::AssertionResult agree (const Measures& a, const Measures& b)
{
    // The tolerance is relative above 1 and absolute below it: 0.1 at a brightness of 1000, but
    // 0.0001 at a value of 0.5. A NaN on either side never agrees, even with another NaN.
    if (a.valid == b.valid && close (a.loudness, b.loudness) && close (a.brightness, b.brightness) && close (a.decay, b.decay))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "loudness " << a.loudness << " / " << b.loudness << ", brightness "
                                         << a.brightness << " / " << b.brightness << ", decay " << a.decay << " / "
                                         << b.decay;
}

// The documented tail: min (4.5, 1.2 R / 1000 + 0.8 + 1.2 S) seconds.
float tailFor (const Sound& sound)
{
    // With vR at 500 and mix at 0.25 this is 0.6 + 0.8 + 0.3 = 1.7 s; vR at 2500 with mix at 0.8
    // would give 4.76 and is held at 4.5.
    return std::min (4.5f, 1.2f * sound.values[Lro::Row::vR] / 1000.0f + 0.8f + 1.2f * sound.values[Lro::Row::mix]);
}
} // namespace

TEST (AuditionChain, RenderIsTheDocumentedChain)
{
    Sound sound (Lro::factoryPrograms()[0]);
    // Well above the threshold, so the comparison includes the chorus stage.
    sound.values[Lro::Row::chorusMix] = 0.6f;
    const std::vector<int> chord { 48, 55, 60, 64 };
    const float tail = tailFor (sound);
    EXPECT_TRUE (agree (rendered (sound, chord, tail), referenceRender (sound, chord, tail, 51200)));
}

TEST (AuditionChain, NotesAreReleasedAtSample51200)
{
    // A quick release, no room, and a tail of only the four frames the decay is measured on: they start
    // at the release, so the decay shows where it fell.
    Sound sound (Lro::factoryPrograms()[0]);
    sound.values[Lro::Row::vR] = 20.0f;
    sound.values[Lro::Row::mix] = 0.0f;
    const std::vector<int> chord { 48, 55, 60, 64 };
    const float tail = 0.2f;

    const auto measured = rendered (sound, chord, tail);
    EXPECT_TRUE (agree (measured, referenceRender (sound, chord, tail, 51200)));
    // One block early or late, at 51072 or 51328, must already show; otherwise the agreement above
    // would not pin the release to its block.
    for (const int64_t elsewhere : { 51200 - 128, 51200 + 128 })
        EXPECT_FALSE (agree (measured, referenceRender (sound, chord, tail, elsewhere))) << elsewhere;
}

TEST (AuditionChain, ChorusRunsOnlyAboveAThousandthOfMix)
{
    Sound sound (Lro::factoryPrograms()[1]);
    const std::vector<int> note { 60 };
    const float tail = tailFor (sound);

    sound.values[Lro::Row::chorusMix] = 0.0f;
    const auto dry = rendered (sound, note, tail);
    sound.values[Lro::Row::chorusMix] = 0.001f;
    const auto atThreshold = rendered (sound, note, tail);
    // Exact equality, not agree: at the threshold itself the chorus must be skipped altogether,
    // and a faint trace of it could pass within the tolerance.
    EXPECT_EQ (atThreshold.loudness, dry.loudness);
    EXPECT_EQ (atThreshold.brightness, dry.brightness);
    EXPECT_EQ (atThreshold.decay, dry.decay);
    EXPECT_TRUE (agree (atThreshold, referenceRender (sound, note, tail, 51200)));

    sound.values[Lro::Row::chorusMix] = 0.8f;
    const auto wet = rendered (sound, note, tail);
    EXPECT_TRUE (agree (wet, referenceRender (sound, note, tail, 51200)));
    // Without this, the checks above would also pass if the chorus changed nothing.
    EXPECT_FALSE (agree (wet, dry));
}

TEST (AuditionChain, JudgeCombinesAChordAndASingleNote)
{
    struct Case { bool bass; std::vector<int> chord; int single; };
    const Case cases[] = { { false, { 48, 55, 60, 64 }, 60 }, { true, { 31, 38, 43 }, 31 } };

    const Sound sound (Lro::factoryPrograms()[4]);
    // judgeSound is not given a tail, so its results match only if it arrives at this same length
    // itself.
    const float tail = tailFor (sound);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bass ? "bass" : "treble");
        const auto chord = rendered (sound, c.chord, tail);
        const auto single = rendered (sound, { c.single }, tail);
        const auto judged = Lro::judgeSound (sound.values, sound.shape, c.bass);

        EXPECT_TRUE (judged.valid);
        // Loudness is the mean of the two renders, so -20 and -24 give -22, while brightness takes
        // the larger value and decay the smaller.
        EXPECT_TRUE (close (judged.loudnessDb, (chord.loudness + single.loudness) * 0.5f)) << judged.loudnessDb;
        EXPECT_TRUE (close (judged.brightnessHz, std::max (chord.brightness, single.brightness))) << judged.brightnessHz;
        EXPECT_TRUE (close (judged.decayDb, std::min (chord.decay, single.decay))) << judged.decayDb;
        // The two renders measure differently, so the combination rules are each seen at work.
        EXPECT_FALSE (agree (chord, single));
    }
}
