/*
 * Gives notes to a fixed pool of voices and renders them in sub-blocks. noteOn takes a voice,
 * resets what the new note must not inherit and starts its envelopes; noteOff only turns them to
 * release, and renderVoiceGroup frees the voice once its volume envelope has finished. Delay rings
 * are emptied lazily: clearDelayLine marks old sound as stale, and keepReadsClean zeroes it before
 * a read gets there. Note-ons and rendering draw from one random state, so their order decides the
 * result.
 */
#include "engine/voice/Envelope.h"
#include "engine/text/ParamTable.h"
#include "engine/voice/Random.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceSetup.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

// Takes the first idle voice, or else the one with the lowest serial, the longest sounding, even
// if its key is still held.
Voice& chooseVoice (VoiceEngine& engine)
{
    for (auto& voice : engine.voices)
        if (! voice.active)
            return voice;

    Voice* oldest = &engine.voices[0];
    for (auto& voice : engine.voices)
        if (voice.serial < oldest->serial)
            oldest = &voice;
    return *oldest;
}

void startEnvelope (Envelope& env, float attackMs, float decayMs, float releaseMs, float sustain,
                    float sampleRate)
{
    setEnvelopeRates (env, attackMs, decayMs, releaseMs, sustain, sampleRate);
    // The attack level is computed from attackStep, so both go to zero: a reused voice attacks
    // from silence, not from its last level.
    env.amp = 0.0f;
    env.attackStep = 0;
    env.stage = 1;
}
} // namespace

void prepareVoices (VoiceEngine& engine, float sampleRate)
{
    engine.sampleRate = sampleRate;
    for (auto& voice : engine.voices)
    {
        voice.sampleRate = sampleRate;
        voice.active = false;
    }
}

// Cuts every voice without a release. The rings keep their sound until the next noteOn clears
// them.
void silenceVoices (VoiceEngine& engine)
{
    for (auto& voice : engine.voices)
        voice.active = voice.gate = false;
}

// Zeroes the stale part of [from, staleEnd): stale samples lie below staleEnd and at or above writePos.
void zeroStale (DelayLine& line, int from)
{
    // Samples below writePos belong to the current note and must survive. With writePos 100,
    // staleEnd 20000 and from 15000, samples 15000 to 19999 are zeroed and staleEnd drops to
    // 15000.
    from = std::max (from, std::max (line.writePos, 0));
    if (from < line.staleEnd)
    {
        std::fill (line.buffer.begin() + from, line.buffer.begin() + line.staleEnd, 0.0f);
        line.staleEnd = from;
    }
}

// Zeroing the whole ring at a note-on (three of them per voice) made a chord's first block cost several
// steady blocks; a note reads only a few thousand samples back, so the rest is zeroed only if it is read
// before the note's own writes replace it.
void clearDelayLine (DelayLine& line)
{
    // After a short note the ring can still hold sound from the one before: with staleEnd 20000
    // and 500 samples written, staleEnd stays 20000.
    const int written = std::min (std::max (line.writePos, 0), lineLength);
    line.staleEnd = std::max (line.staleEnd, written);
    line.writePos = 0;
    line.lossState = line.dcPrevIn = line.dcOut = 0.0f;
    line.satPrevIn = line.satPrevF = 0.0;
    line.primed = false;
}

void keepReadsClean (DelayLine& line, float depth)
{
    // The negated comparison also catches a NaN depth, which must not reach the integer conversion
    // below. At writePos 0 a depth of 4096 zeroes from 28671 upwards, one sample more than the
    // depth asks for.
    if (line.writePos >= line.staleEnd || ! (depth < (float) lineLength))
    {
        if (line.writePos < line.staleEnd)
            zeroStale (line, 0); // a read deeper than the ring wraps onto the note's own samples
        return;
    }
    // Reads reach back to writePos - depth, which below 0 wraps to the ring's end.
    zeroStale (line, line.writePos + lineLength - (int) depth - 1);
}

float cleanDepth (const Voice& voice)
{
    // Note 69 at 48 kHz gives 4 * 48000 / 440, about 436 samples.
    const float keyHz = 440.0f * std::exp2 ((float) (voice.note - 69) / 12.0f);
    return std::clamp (4.0f * voice.sampleRate / keyHz, 256.0f, 4096.0f);
}

void noteOn (VoiceEngine& engine, const float* params, int note, float velocity)
{
    Voice& voice = chooseVoice (engine);

    voice.serial = ++engine.noteSerial;
    voice.note = note;
    voice.active = true;
    voice.gate = true;
    voice.time = 0.0f;
    voice.velocity = velocity;

    // Needs voice.note, set above.
    const float depth = cleanDepth (voice);
    for (auto& line : voice.delayLines)
    {
        clearDelayLine (line);
        keepReadsClean (line, depth);
        // Drawn for all maxLines lines, used or not, so a note-on takes the same number of random
        // draws whatever the line count.
        line.detuneRand = 2.0f * nextRandom (engine.rngState) - 1.0f;
    }

    std::fill (std::begin (voice.dethumpState), std::end (voice.dethumpState), 0.0f);
    std::fill (std::begin (voice.pink), std::end (voice.pink), 0.0f);
    voice.outDcIn[0] = voice.outDcIn[1] = voice.outDcOut[0] = voice.outDcOut[1] = 0.0f;
    voice.svfIc1[0] = voice.svfIc1[1] = voice.svfIc2[0] = voice.svfIc2[1] = 0.0f;
    voice.vibratoPhase = twoPi * nextRandom (engine.rngState);
    // Each partial's phasor starts at 1 + 0i, phase zero; setUpPartials later keeps its length
    // near 1.
    std::fill (std::begin (voice.oscRe), std::end (voice.oscRe), 1.0);
    std::fill (std::begin (voice.oscIm), std::end (voice.oscIm), 0.0);

    const float sr = voice.sampleRate;
    startEnvelope (voice.volumeEnv, params[Row::vA], params[Row::vD], params[Row::vR], params[Row::vS], sr);
    startEnvelope (voice.modEnv, params[Row::mA], params[Row::mD], params[Row::mR], params[Row::mS], sr);
    startEnvelope (voice.strikeEnv, params[Row::attack], params[Row::decay], 25.0f, 0.0f, sr);
}

void noteOff (VoiceEngine& engine, int note)
{
    for (auto& voice : engine.voices)
    {
        if (! voice.active || ! voice.gate || voice.note != note)
            continue;

        voice.gate = false;
        // Idle envelopes stay idle.
        for (Envelope* env : { &voice.volumeEnv, &voice.modEnv, &voice.strikeEnv })
            if (env->stage > 0)
                env->stage = 3;
    }
}

void renderVoices (VoiceEngine& engine, const float* params, const ShapeData& shape,
                   float* left, float* right, int n)
{
    for (int offset = 0; offset < n; offset += subBlockLength)
    {
        const int len = std::min (subBlockLength, n - offset);
        engine.lfoAPhase += twoPi * params[Row::lfoARate] * (float) len / engine.sampleRate;
        if (engine.lfoAPhase > twoPi)
            engine.lfoAPhase -= twoPi;
        engine.lfoBPhase += twoPi * params[Row::lfoBRate] * (float) len / engine.sampleRate;
        if (engine.lfoBPhase > twoPi)
            engine.lfoBPhase -= twoPi;

        const float sinA = std::sin (engine.lfoAPhase);
        const float sinB = std::sin (engine.lfoBPhase);
        // The range is in semitones: bend 0.5 with a range of 2 gives 100 cents. Each sub-block
        // then closes a quarter of the remaining gap: 25, 43.75 and so on.
        const float bendTarget = engine.bend.load (std::memory_order_relaxed) * params[Row::bendRange] * 100.0f;
        engine.bendCentsSmoothed += (bendTarget - engine.bendCentsSmoothed) * 0.25f;
        const float modWheel = engine.modWheel.load (std::memory_order_relaxed);

        Voice* active[numVoices];
        int count = 0;
        for (auto& voice : engine.voices)
            if (voice.active)
                active[count++] = &voice;
        if (count > 0)
            renderVoiceGroup (active, count, { params, &shape, len, sinA, sinB, modWheel, engine.bendCentsSmoothed },
                              left + offset, right + offset, engine.rngState);
    }
}

} // namespace Lro
