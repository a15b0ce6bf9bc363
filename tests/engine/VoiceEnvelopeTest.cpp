/*
 * Tests the parts that make up a voice: envelopes, the random generator, drift, the shape LFO
 * phase and the delay lines. Simple parts are stepped directly on a bare struct. The rest play
 * notes through a VoiceEngine with noteOn, render and noteOff, then read the state of voices[0],
 * which the first note on a fresh engine takes. Parameters are passed to each call, so a test can
 * change a row between renders and see what a sounding voice picks up. Many checks demand exact
 * equality, because the same seed and input must give the same samples.
 */
#include "VoiceTestSupport.h"

#include "engine/voice/Envelope.h"
#include "engine/voice/Random.h"

#include <gtest/gtest.h>

namespace
{
using namespace VoiceTest;
namespace Row = Lro::Row;

struct AttackCase
{
    // The count is rounded up: 5 ms at 44.1 kHz is 220.5 samples, hence 221, and 0.001 ms at 48
    // kHz is 0.048, hence 1.
    float attackMs;
    float sampleRate;
    int samples; // attackMs in samples, at least 1
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a case in
// its output.
void PrintTo (const AttackCase& c, std::ostream* os) { *os << c.attackMs << " ms at " << c.sampleRate << " Hz"; }

class EnvelopeAttack : public ::testing::TestWithParam<AttackCase>
{
};

TEST_P (EnvelopeAttack, ReachesFullLevelOnSampleNOrNPlusOne)
{
    const AttackCase c = GetParam();
    Lro::Envelope env;
    Lro::setEnvelopeRates (env, c.attackMs, 100.0f, 100.0f, 0.5f, c.sampleRate);
    // Stage 1 is the attack, set by hand because no noteOn starts this envelope. Stage 2 follows
    // at full level, 3 is the release and 0 is idle.
    env.stage = 1;
    int reached = 0;
    // The bound ends the loop if full level is never reached; reached then stays 0 and the check
    // below fails.
    for (int i = 1; i <= c.samples + 2 && reached == 0; ++i)
        if (Lro::stepEnvelope (env) >= 1.0f)
            reached = i;
    // Adding up a rounded increment can end just short of 1 on sample N, so one more sample is
    // allowed.
    EXPECT_TRUE (reached == c.samples || reached == c.samples + 1) << reached;
    EXPECT_EQ (env.stage, 2);
    // Exactly 1: the last increment must not leave an overshoot behind.
    EXPECT_EQ (env.amp, 1.0f);
}

// The 20 s case is the hard one. Its increment is 2.6e-7, only about four float spacings between
// 0.5 and 1, so a plain float sum would round every step and arrive many thousands of samples
// late.
INSTANTIATE_TEST_SUITE_P (Times, EnvelopeAttack,
                          ::testing::Values (AttackCase { 1.0f, 48000.0f, 48 }, AttackCase { 5.0f, 44100.0f, 221 },
                                             AttackCase { 400.0f, 96000.0f, 38400 }, AttackCase { 20000.0f, 192000.0f, 3840000 }, AttackCase { 0.001f, 48000.0f, 1 }));

TEST (VoiceEnvelope, DecaySettlesOnSustainAndReleaseEndsIdle)
{
    Lro::Envelope env;
    Lro::setEnvelopeRates (env, 1.0f, 10.0f, 10.0f, 0.25f, 48000.0f);
    env.stage = 1;
    // 1 ms of attack is 48 samples and 10 ms of decay is 480. The level should then be 0.25 +
    // 0.0075 = 0.2575.
    for (int i = 0; i < 48 + 480; ++i)
        Lro::stepEnvelope (env);
    EXPECT_NEAR (env.amp, 0.25f + 0.75f * 0.01f, 0.001f); // within about 1 % after the decay time

    env.stage = 3;
    const float start = env.amp;
    EXPECT_FLOAT_EQ (Lro::stepEnvelope (env), start * env.releaseCoef);
    int steps = 1;
    // Multiplying by a coefficient only approaches zero, so the envelope has to cut the tail off
    // and go idle by itself. The step limit, about two seconds, keeps a failure from hanging the
    // test.
    while (env.stage == 3 && steps < 100000)
    {
        Lro::stepEnvelope (env);
        ++steps;
    }
    EXPECT_EQ (env.stage, 0);
    EXPECT_EQ (env.amp, 0.0f);
}

TEST (VoiceEnvelope, NoteOffReleasesFromTheCurrentLevelEvenInMidAttack)
{
    auto engine = std::make_unique<Lro::VoiceEngine>();
    Params params = defaultParams();
    params[Row::vA] = 100.0f;
    const auto shape = defaultShape();
    Lro::noteOn (*engine, params.data(), 60, 1.0f);
    render (*engine, params, shape, 960); // a fifth of the attack
    // A reference, so the checks below see the live voice after each further call; level is a copy
    // and keeps the value from before the release.
    const Lro::Voice& voice = engine->voices[0];
    const float level = voice.volumeEnv.amp;
    EXPECT_NEAR (level, 0.2f, 0.001f);

    Lro::noteOff (*engine, 60);
    EXPECT_FALSE (voice.gate);
    // An envelope that has already finished may stay idle at 0; any other must be in release.
    for (const Lro::Envelope* env : { &voice.volumeEnv, &voice.modEnv, &voice.strikeEnv })
        EXPECT_EQ (env->stage == 0 ? 3 : env->stage, 3);
    render (*engine, params, shape, 1);
    // One sample means one multiplication, starting from the 0.2 reached so far and not from full
    // level or sustain.
    EXPECT_FLOAT_EQ (voice.volumeEnv.amp, level * voice.volumeEnv.releaseCoef);

    Lro::noteOff (*engine, 60); // already released: nothing changes
    EXPECT_EQ (voice.volumeEnv.stage, 3);
}

TEST (VoiceEnvelope, RatesAreFrozenAtNoteOn)
{
    auto engine = std::make_unique<Lro::VoiceEngine>();
    Params params = defaultParams();
    Lro::noteOn (*engine, params.data(), 60, 1.0f);
    // A copy taken before the rows change; a reference would compare the envelope with itself.
    const Lro::Envelope before = engine->voices[0].volumeEnv;

    params[Row::vA] = 2000.0f;
    params[Row::vD] = 5.0f;
    params[Row::vS] = 0.1f;
    params[Row::vR] = 5.0f;
    // The changed rows are in force both while the note is held and through the start of its
    // release, so neither rendering nor noteOff may recompute the rates.
    render (*engine, params, defaultShape(), 4800);
    Lro::noteOff (*engine, 60);
    render (*engine, params, defaultShape(), 32);

    const Lro::Envelope& after = engine->voices[0].volumeEnv;
    EXPECT_EQ (after.attackInc, before.attackInc);
    EXPECT_EQ (after.decayCoef, before.decayCoef);
    EXPECT_EQ (after.releaseCoef, before.releaseCoef);
    EXPECT_EQ (after.sustain, before.sustain);
}

TEST (VoiceRandom, XorshiftFromItsSeed)
{
    Lro::VoiceEngine engine;
    EXPECT_EQ (engine.rngState, 0x9e3779b9u);
    // The result is the new state divided by 2^32: 0x510c4619 is 1359758873, and 1359758873 /
    // 4294967296 = 0.31659353.
    EXPECT_FLOAT_EQ (Lro::nextRandom (engine.rngState), 0.31659353f);
    EXPECT_EQ (engine.rngState, 0x510c4619u);
    EXPECT_FLOAT_EQ (Lro::nextRandom (engine.rngState), 0.87570697f);
    EXPECT_FLOAT_EQ (Lro::nextRandom (engine.rngState), 0.48330015f);
}

TEST (VoiceRandom, NoteOnDrawsThreeLineDetunesThenTheVibratoPhase)
{
    auto engine = std::make_unique<Lro::VoiceEngine>();
    // A copy of the generator that is advanced by hand in the same order as noteOn draws. One
    // swapped, missing or extra draw makes the values or the final states differ.
    uint32_t mirror = engine->rngState;
    Lro::noteOn (*engine, defaultParams().data(), 60, 0.5f);
    const Lro::Voice& voice = engine->voices[0];
    // Maps a draw from 0..1 to -1..1: 0.25 becomes -0.5.
    for (const auto& line : voice.delayLines)
        EXPECT_EQ (line.detuneRand, 2.0f * Lro::nextRandom (mirror) - 1.0f);
    EXPECT_EQ (voice.vibratoPhase, 6.28318530717958647692f * Lro::nextRandom (mirror));
    EXPECT_EQ (engine->rngState, mirror);
}

TEST (VoiceDrift, NewTargetsComeAfterPointFourToOnePointSixOverRate)
{
    uint32_t state = 0x9e3779b9u;
    for (float rate : { 0.05f, 1.0f, 4.0f, 0.001f })
    {
        // A new generator picks its first target on the first step, so a single call is enough.
        // The random state carries on between rates, giving each a different draw.
        Lro::DriftGenerator drift;
        Lro::stepDrift (drift, 0.001f, rate, state);
        // Only the timer uses the rate floored at 0.01: rate 0.001 waits 40 to 160 s. The
        // smoothing check below uses the rate as given.
        const float timed = std::max (0.01f, rate);
        EXPECT_GE (drift.timer, 0.4f / timed - 1e-3f) << rate;
        EXPECT_LE (drift.timer, 1.6f / timed) << rate;
        EXPECT_GE (drift.target, -1.0f);
        EXPECT_LT (drift.target, 1.0f);
        // The value moves toward the target by 1 - e^(-2.5 rate dt) of the distance.
        EXPECT_NEAR (drift.value, drift.target * (1.0f - std::exp (-0.001f * rate * 2.5f)), 1e-6f);
    }
}

TEST (VoiceDriver, ShapeLfosAdvancePerSubBlock)
{
    auto engine = std::make_unique<Lro::VoiceEngine>();
    Lro::prepareVoices (*engine, 8000.0f);
    Params params = defaultParams();
    // 8 Hz at 8 kHz advances 2 pi * 8 * 32 / 8000 = 0.201 radians in 32 samples. No note is
    // playing, so the phase must move without any active voice.
    params[Row::lfoARate] = 8.0f;
    float left[42] {}, right[42] {};
    Lro::renderVoices (*engine, params.data(), defaultShape(), left, right, 32);
    EXPECT_NEAR (engine->lfoAPhase, 0.201f, 0.001f);
    // A short block advances by its real length, 10 / 32 of a full step, and the empty block below
    // by nothing.
    Lro::renderVoices (*engine, params.data(), defaultShape(), left, right, 10);
    EXPECT_NEAR (engine->lfoAPhase, 0.201f * (1.0f + 10.0f / 32.0f), 0.001f);
    Lro::renderVoices (*engine, params.data(), defaultShape(), left, right, 0);
    EXPECT_NEAR (engine->lfoAPhase, 0.201f * (1.0f + 10.0f / 32.0f), 0.001f);
}

// Largest magnitude a line has written since it was cleared (its whole ring once the index has folded).
float writtenPeak (const Lro::DelayLine& line)
{
    float peak = 0.0f;
    // A cleared line has writePos 0, so nothing is read and the peak is 0, whatever the buffer
    // still holds. A folded index stays at lineLength or above, which covers the whole ring.
    for (int i = 0; i < std::min (line.writePos, Lro::lineLength); ++i)
        peak = std::max (peak, std::abs (line.buffer[(size_t) i]));
    return peak;
}

TEST (VoiceLines, DroppedLinesAreClearedAndComeBackSilent)
{
    auto engine = std::make_unique<Lro::VoiceEngine>();
    Params params = defaultParams();
    const auto shape = defaultShape();
    Lro::noteOn (*engine, params.data(), 60, 1.0f);
    render (*engine, params, shape, 4800);
    const Lro::Voice& voice = engine->voices[0];
    EXPECT_EQ (voice.delayLines[2].writePos, 4800);
    EXPECT_GT (ringPeak (voice.delayLines[2]), 0.0f);

    params[Row::lines] = 1.0f;
    render (*engine, params, shape, 32);
    for (int l : { 1, 2 })
    {
        EXPECT_FALSE (voice.delayLines[l].primed);
        EXPECT_EQ (voice.delayLines[l].writePos, 0);
    }

    // The strike has long gone and nothing couples the lines: the returning ones carry nothing.
    params[Row::lines] = 3.0f;
    render (*engine, params, shape, 4800);
    for (int l : { 1, 2 })
        EXPECT_EQ (writtenPeak (voice.delayLines[l]), 0.0f) << "line " << l;
}

// A voice struck again reads nothing of its earlier notes, however deep its taps reach and however
// full its rings were: without excitation it stays exactly silent.
TEST (VoiceLines, AReStruckVoiceReadsOnlySilence)
{
    for (float sampleRate : { 48000.0f, 96000.0f })
        for (bool folded : { false, true })
        {
            auto engine = std::make_unique<Lro::VoiceEngine>();
            Lro::prepareVoices (*engine, sampleRate);
            Params loud = defaultParams();
            const auto shape = defaultShape();
            Lro::noteOn (*engine, loud.data(), 84, 1.0f);
            if (folded)
                for (auto& line : engine->voices[0].delayLines)
                    line.writePos = (1 << 30) - Lro::lineLength;
            // With folded set, the write index starts one ring length below 2^30, so the second
            // note also follows rings whose count was very high.
            render (*engine, loud, shape, (int) (0.8f * sampleRate)); // the rings fill with sound
            ASSERT_GT (ringPeak (engine->voices[0].delayLines[0]), 0.01f);
            Lro::silenceVoices (*engine);

            // With both sources at zero, sound in the second note could only come from what the
            // first left in the rings.
            Params mute = loud;
            mute[Row::otLevel] = 0.0f;
            mute[Row::noise] = 0.0f;
            mute[Row::tunnel] = 50.0f; // taps 2..4 at the far end of the longest tunnel
            for (int row : { Row::tune2, Row::tune3, Row::tune4 })
                mute[row] = 5.0f;
            // Six octaves below the first note, so the loop is 64 times as long and its taps reach
            // much further back.
            Lro::noteOn (*engine, mute.data(), 12, 1.0f); // the longest loop
            const auto out = render (*engine, mute, shape, (int) (0.3f * sampleRate));
            float outPeak = 0.0f;
            for (size_t i = 0; i < out.left.size(); ++i)
                outPeak = std::max ({ outPeak, std::abs (out.left[i]), std::abs (out.right[i]) });
            // Exactly zero, with no tolerance: even a faint leftover counts. The lines are checked
            // too, since sound could circulate there before reaching the output.
            EXPECT_EQ (outPeak, 0.0f) << sampleRate << (folded ? " folded" : "");
            for (const auto& line : engine->voices[0].delayLines)
                EXPECT_EQ (writtenPeak (line), 0.0f) << sampleRate << (folded ? " folded" : "");
        }
}

TEST (VoiceLines, LongNotesKeepTheirPhaseAfterTheWriteIndexFolds)
{
    // A write index near the fold gives the same sound as one that starts at 0 on the same ring slot.
    auto engineA = std::make_unique<Lro::VoiceEngine>();
    // Both engines start from the same seed, so their noteOn calls draw the same random values and
    // only the write index differs.
    auto engineB = std::make_unique<Lro::VoiceEngine>();
    Params params = defaultParams();
    params[Row::drift] = 0.0f;
    params[Row::spread] = 0.0f;
    const auto shape = defaultShape();
    Lro::noteOn (*engineA, params.data(), 57, 1.0f);
    Lro::noteOn (*engineB, params.data(), 57, 1.0f);
    for (auto& line : engineB->voices[0].delayLines)
        line.writePos = (1 << 30) - Lro::lineLength; // same ring slot, a far later count
    const auto a = render (*engineA, params, shape, 48000);
    const auto b = render (*engineB, params, shape, 48000);
    EXPECT_TRUE (a.left == b.left && a.right == b.right);
    // Shows that the fold took place, since the raw count would be near 2^30. It lands in the
    // second ring length, not the first, so the line still counts as full.
    EXPECT_GE (engineB->voices[0].delayLines[0].writePos, Lro::lineLength);
    EXPECT_LT (engineB->voices[0].delayLines[0].writePos, 2 * Lro::lineLength);
}

} // namespace
