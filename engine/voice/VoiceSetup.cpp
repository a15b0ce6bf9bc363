/*
 * Turns the parameters and each voice's state into the constants and ramps that one sub-block is
 * rendered with. setUpVoices works in three passes: drawVoice advances time, pitch and random
 * draws and appends each line's pitch to a batch, the tuneLines kernel solves the whole batch at
 * once, and finishVoice takes its voice's results back out and derives taps, bow, partials, filter
 * and gains. It must run before the envelopes are stepped, since it reads their levels at the
 * start of the sub-block. It also advances vibrato, drift and tap state, so it may run only once
 * per sub-block.
 */
#include "engine/voice/VoiceSetup.h"

#include "engine/text/ParamTable.h"
#include "engine/voice/LoopResponse.h"
#include "engine/voice/PartialBank.h"
#include "engine/voice/Random.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 2.0f * pi;
constexpr double log2Of10 = 3.32192809488736234787;

// Both tables are indexed by line count minus one, then by line. With three lines and a spread of
// 10 cents the lines lie at 0, +10 and -9.3 cents, so the outer two beat against the first at
// different rates.
constexpr float spreadFactors[3][3] = { { 0.0f, 0.0f, 0.0f }, { -0.5f, 0.5f, 0.0f }, { 0.0f, 1.0f, -0.93f } };
constexpr float panPositions[3][3] = { { 0.0f, 0.0f, 0.0f }, { -1.0f, 1.0f, 0.0f }, { 0.0f, -1.0f, 1.0f } };

// Cents of the key above A4 at the end of this sub-block: note, glide scoop, bend and vibrato.
float pitchCents (Voice& voice, const float* params, float tMs, float lenF, float modWheel, float bendCents)
{
    const float glide = params[Row::glide];
    float glideOffset = 0.0f;
    // The full offset holds for glideHold ms, then decays exponentially. With glide -200, hold 20
    // and time 50, the offset at 70 ms is -200 / e, about -74 cents. The floor of 1 ms keeps a
    // zero glideTime from dividing by zero.
    if (std::abs (glide) > 0.01f)
    {
        const float hold = params[Row::glideHold];
        glideOffset = tMs < hold ? glide : glide * std::exp (-(tMs - hold) / std::max (1.0f, params[Row::glideTime]));
    }

    // The vibrato fades in over 300 ms after its delay: with a delay of 200 ms it is at half depth
    // at 350 ms. The mod wheel's share, 35 cents at full, skips this fade.
    const float fade = std::clamp ((tMs - params[Row::vibDelay]) / 300.0f, 0.0f, 1.0f);
    voice.vibratoPhase += twoPi * params[Row::vibRate] * lenF / voice.sampleRate;
    if (voice.vibratoPhase > twoPi)
        voice.vibratoPhase -= twoPi;

    return (float) (voice.note - 69) * 100.0f + glideOffset + bendCents
           + std::sin (voice.vibratoPhase) * (fade * params[Row::vibDepth] + modWheel * 35.0f);
}

// Equal-power panning: each line's squared gains sum to 2 / k, so the total is 2 for any line
// count and width. A single line gets a gain of 1 on both sides.
LinePans linePans (int k, float width)
{
    LinePans pans;
    const float panNorm = std::sqrt (2.0f) / std::sqrt ((float) k);
    for (int l = 0; l < k; ++l)
    {
        // Maps position -1..1 to an angle of 0 to pi / 2, hard left to hard right; width 0 puts
        // every line at the centre.
        const float angle = (panPositions[k - 1][l] * width + 1.0f) * pi / 4.0f;
        pans.left[l] = std::cos (angle) * panNorm;
        pans.right[l] = std::sin (angle) * panNorm;
    }
    return pans;
}

// The inputs of a voice's lines that come from the parameters and the sample rate alone.
struct LineInputs
{
    float spreadScale, spread, driftAmount, driftRate, dt, follow;
};

LineInputs lineInputs (Voice& voice, const float* params, int len)
{
    const float sr = voice.sampleRate;
    LineInputs in {};
    // Above note 60 the detuning in cents halves every two octaves (note 84 gets 0.5), so beating
    // speeds up less than the pitch does.
    in.spreadScale = voice.note > 60 ? std::exp2 (-0.5f * (float) (voice.note - 60) / 12.0f) : 1.0f;
    in.spread = params[Row::spread];
    in.driftAmount = params[Row::drift];
    in.driftRate = params[Row::driftRate];
    in.dt = (float) len / sr;
    // Recomputed only when the drift rate or the step changes, as it does for a shorter last
    // sub-block.
    in.follow = voice.memo.driftFollow.get ({ in.dt, in.driftRate }, [&] { return driftFollow (in.dt, in.driftRate); });
    return in;
}

// The first stage of a voice: time, pitch, and every random draw of its sub-block (the lines' drifts,
// then the breath), so that the engine's one sequence keeps its order. Each line's pitch goes to the
// tuning batch.
void drawVoice (Voice& voice, const SubBlock& block, uint32_t& rngState, VoiceSetup& setup, LineTunings& tunings)
{
    const float* params = block.params;
    const int len = block.len;
    const float lenF = (float) len;
    setup.len = len;
    setup.gate = voice.gate;
    setup.strikeLevel = voice.strikeEnv.amp;
    setup.modLevel = voice.modEnv.amp; // before this sub-block's envelope steps: taps and filter use it
    voice.time += lenF / voice.sampleRate;
    setup.tMs = voice.time * 1000.0f;
    setup.cents = pitchCents (voice, params, setup.tMs, lenF, block.modWheel, block.bendCents);
    setup.keyFreq = 440.0f * std::exp2 (setup.cents / 1200.0f);
    // Rounded, then clamped: the count indexes the spread and pan tables and the voice's lines, so
    // it must stay within 1..maxLines.
    const int k = std::clamp ((int) std::lround (params[Row::lines]), 1, maxLines);
    setup.lines = k;

    const LineInputs in = lineInputs (voice, params, len);
    for (int l = 0; l < k; ++l)
    {
        // Generator 0 moves the line's pitch and 1 to 3 its taps. They are stepped even when the
        // drift amount is zero, so that amount never changes the random sequence.
        DriftGenerator* drifts = voice.delayLines[l].drifts;
        const float d0 = stepDrift (drifts[0], in.dt, in.driftRate, in.follow, rngState);
        for (int j = 0; j < 3; ++j)
            setup.line[l].tapDrift[j] = stepDrift (drifts[j + 1], in.dt, in.driftRate, in.follow, rngState);

        const int b = tunings.count++;
        // detuneRand, fixed at the note-on, shifts the line by up to 8% of the spread; drift adds
        // about 9 cents at most for an amount of 1. Both shrink with spreadScale.
        tunings.cents[b] = setup.cents + in.spreadScale * (in.spread * (spreadFactors[k - 1][l] + 0.08f * voice.delayLines[l].detuneRand)
                                                           + 9.0f * in.driftAmount * d0);
        tunings.released[b] = setup.gate ? 0 : -1;
    }

    const float bow = params[Row::bow];
    // The attack stage counts by itself because the strike level is still zero when a note begins.
    // Noise is drawn, and whiteNoise filled, only for an exciting voice, so nothing may read it
    // otherwise.
    setup.exciting = voice.strikeEnv.stage == 1 || setup.strikeLevel > 1.0e-5f || (setup.gate && bow > 0.001f);
    if (setup.exciting)
        for (int i = 0; i < len; ++i)
            setup.whiteNoise[i] = 2.0f * nextRandom (rngState) - 1.0f;
}


// Tap delays of line l, from its loop length, the tap voltages and their slew.
void setUpTaps (DelayLine& line, int l, const float* params, const VoiceSetup& voice, const SubBlock& block,
                float tunnelSamples, float driftAmount, LineSetup& setup)
{
    const float lenF = (float) block.len;
    const float modLevel = voice.modLevel;
    // The third line takes both LFOs with the opposite sign, and within a line LFO A moves the
    // first two offset taps in opposite directions.
    const float s = l == 2 ? -1.0f : 1.0f;
    const float lfoA = 5.0f * s * params[Row::lfoAAmt] * block.sinA;
    const float* d = setup.tapDrift;
    const float volts[3] = {
        5.0f * params[Row::move2] * modLevel + params[Row::tune2] + lfoA + 4.0f * driftAmount * d[0],
        5.0f * params[Row::move3] * modLevel + params[Row::tune3] - lfoA + 4.0f * driftAmount * d[1],
        5.0f * params[Row::move4] * modLevel + params[Row::tune4] + 5.0f * s * params[Row::lfoBAmt] * block.sinB + 4.0f * driftAmount * d[2]
    };

    // An offset moves by at most 0.006 samples per sample, 0.192 in a full sub-block, which limits
    // the pitch shift from its movement to about 10 cents. A line not yet primed has no earlier
    // position to slew from and jumps straight to its target.
    const float maxSlew = 0.006f * lenF;
    for (int j = 0; j < 3; ++j)
    {
        // -5..5 maps onto 0..tunnelSamples, so 0 lands in the middle.
        const float target = (std::clamp (volts[j], -5.0f, 5.0f) + 5.0f) / 10.0f * tunnelSamples;
        if (line.primed)
            line.tapOffset[j] += std::clamp (target - line.tapOffset[j], -maxSlew, maxSlew);
        else
            line.tapOffset[j] = target;
    }

    // A ramp is longest at one of its ends, so checking both covers the whole sub-block.
    // renderLines uses this to decide how deep to clean, limitSideFeedback to bound the swirl.
    setup.longestTap = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        // Tap 0 is the loop itself; the others lie their offset beyond it. Each ramp starts where
        // the previous one ended, so the delays have no steps between sub-blocks.
        const float end = j == 0 ? setup.loopLen : setup.loopLen + line.tapOffset[j - 1];
        const float start = line.primed ? line.tapDelay[j] : end;
        if (j > 0)
            setup.longestTap = std::max (setup.longestTap, std::max (start, end));
        setup.tapStart[j] = start;
        setup.tapIncrement[j] = (end - start) / lenF;
        line.tapDelay[j] = end; // the value at the end of this sub-block
    }
}

// Coupling and swirl feed a loop around its loss filter and DC blocker. Once released, the line's own
// gain already uses the whole decay allowance on the loudest mode; both side paths are scaled down so
// that their gains, added to it, stay within the allowance on the decay circle too.
void limitSideFeedback (LineSetup& setup, const LoopLimit& limit)
{
    // Dividing by radius to the power of the delay gives a path's gain on the decay circle. With a
    // main gain of 0.9 and a side gain of 0.3 the side paths are scaled by 0.1 / 0.3, a third; if
    // the main gain alone reaches 1 they are switched off. The caller passes only lines with a
    // positive side gain, so the division has no zero below it.
    const float mainGain = setup.loopGain * limit.peak / std::pow (limit.radius, setup.loopLen);
    const float sideGain = setup.loopGain * setup.coupleGain / std::pow (limit.radius, setup.loopLen)
                           + setup.swirlGain / std::pow (limit.radius, setup.longestTap);
    if (mainGain + sideGain > 1.0f)
    {
        const float scale = std::max (0.0f, 1.0f - mainGain) / sideGain;
        setup.coupleGain *= scale;
        setup.swirlGain *= scale;
    }
}

// Partial table and phasor steps; the phasors are renormalised so their length cannot drift.
void setUpPartials (Voice& voice, const float* params, const ShapeData& shape, float f0, float morph, VoiceSetup& setup)
{
    const float sr = voice.sampleRate;
    setup.partialCount = buildPartials (params, shape, voice.partialAmp, voice.partialFreq, f0, morph, sr, voice.memo.partials);
    kernels().phasorSteps (voice.partialFreq, 2.0 * 3.14159265358979323846 / (double) sr, voice.oscCos, voice.oscSin,
                           setup.partialCount);
    for (int n = 0; n < setup.partialCount; ++n)
    {
        // One Newton step towards 1 / length, without a square root: a squared length of 1.02
        // gives 0.99. It holds only near length 1, so it must run every sub-block.
        const double r = 1.5 - (voice.oscRe[n] * voice.oscRe[n] + voice.oscIm[n] * voice.oscIm[n]) * 0.5;
        voice.oscRe[n] *= r;
        voice.oscIm[n] *= r;
    }
}

void setUpFilter (const Voice& voice, const float* params, const ShapeData& shape, float modLevel, VoiceSetup& setup)
{
    const float sr = voice.sampleRate;
    const int note = voice.note;
    // The exponent is in octaves. Velocity 1 adds nothing, while velocity 0.5 with velAmt 2 halves
    // the cutoff; keyTrack 1 follows the keyboard exactly around note 60. The upper limit stays
    // below half the sample rate, where the tangent below would blow up.
    const float fc = std::clamp (params[Row::cutoff]
                                     * std::exp2 ((voice.velocity - 1.0f) * params[Row::velAmt]
                                                  + curveValue (shape.curveF, keyToCurveX (note)) * params[Row::filterCurveDepth]
                                                  + (float) (note - 60) * params[Row::keyTrack] / 12.0f
                                                  + modLevel * params[Row::envAmt]),
                                 30.0f, 0.45f * sr);
    const float g = std::tan (pi * fc / sr);
    // Resonance 0 gives a damping of 2, no peak; 1 gives 0, no damping at all.
    const float kq = 2.0f - 2.0f * params[Row::res];
    setup.a1 = 1.0f / (1.0f + g * (g + kq));
    setup.a2 = g * setup.a1;
    setup.a3 = g * setup.a2;
}

// The rest of a voice's set-up, once its lines are tuned: taps and pans, the bow, partials, filter and levels.
void finishVoice (Voice& voice, const SubBlock& block, const LineTuningShared& shared, const LineTunings& tunings,
                  int firstLine, VoiceSetup& setup)
{
    const float* params = block.params;
    const ShapeData& shape = *block.shape;
    const float sr = voice.sampleRate;
    const int k = setup.lines;
    const float edge = params[Row::edge];
    // The 0.3 keeps drive above zero at edge 0, since the shape divides by it. Its last value is
    // the reciprocal of the slope of tanh (drive * v + bite) at v = 0.
    const double drive = 6.0 * (double) edge + 0.3;
    const double bite = (double) params[Row::bite];
    const double tb = std::tanh (bite);
    setup.saturator = { drive, bite, tb, 1.0 / ((1.0 - tb * tb) * drive) };
    setup.damp = shared.damp;
    setup.dcPole = shared.dcPole;

    SetupMemo& memo = voice.memo;
    const LinePans& pans = memo.pans.get ({ (float) k, params[Row::lineWidth] }, [&] { return linePans (k, params[Row::lineWidth]); });
    // Milliseconds to samples: a tunnel of 6 at 48 kHz gives 480.
    const float tunnelSamples = (params[Row::tunnel] + 4.0f) * sr / 1000.0f;
    for (int l = 0; l < k; ++l)
    {
        LineSetup& line = setup.line[l];
        line.loopLen = tunings.loopLen[firstLine + l];
        line.baseGain = tunings.baseGain[firstLine + l];
        line.loopGain = tunings.loopGain[firstLine + l];
        setUpTaps (voice.delayLines[l], l, params, setup, block, tunnelSamples, params[Row::drift], line);
        line.panL = pans.left[l];
        line.panR = pans.right[l];
    }

    const float bow = params[Row::bow];
    // The longer a line rings, the less bow it needs: a base gain of 0.99 gives a scale of 0.3.
    // The first line decides for the whole voice.
    const float bowScale = std::clamp ((1.0f - setup.line[0].baseGain) * 30.0f, 0.002f, 1.0f);
    setup.bowLevel = setup.gate ? bowScale * bow : 0.0f;
    // The bow's share of the total excitation: 0 without a bow, 0.5 when it equals the strike,
    // near 1 once the strike has died away.
    const float lock = setup.bowLevel > 0.0f ? setup.bowLevel / (setup.strikeLevel + setup.bowLevel + 1.0e-6f) : 0.0f;

    const float f0 = overtonePitch (params, shape, voice.note, setup.keyFreq, voice.velocity, lock);
    const float morphTime = params[Row::morphTime];
    // A morphTime of zero means the full morph at once, and avoids the division.
    const float morphRamp = morphTime > 0.0f ? std::min (setup.tMs / morphTime, 1.0f) : 1.0f;
    const float morph = std::clamp (voice.velocity * params[Row::velMorph] + params[Row::morph] * morphRamp, 0.0f, 1.0f);
    setUpPartials (voice, params, shape, f0, morph, setup);
    setUpFilter (voice, params, shape, setup.modLevel, setup);

    const float velocity = voice.velocity;
    // velLevel blends between ignoring velocity and following it: 0.5 at velocity 0.4 gives 0.7.
    // volVel does the same for the output gain.
    setup.partialLevel = (1.0f - params[Row::velLevel] + params[Row::velLevel] * velocity) * params[Row::otLevel];
    setup.dethumpCoef = 1.0f / (1.0f + twoPi * params[Row::dethump] / sr);
    setup.outGain = (1.0f - params[Row::volVel] + params[Row::volVel] * velocity) * params[Row::level] * 0.8f;
    setup.noise = params[Row::noise];
    setup.swirl = params[Row::swirl];
    setup.direct = params[Row::direct];
    const float coupleAmount = 0.5f * params[Row::couple];
    // A single line has nothing to couple to, and the per-sample path divides by k - 1.
    setup.coupling = coupleAmount > 0.0f && k > 1;
    const LoopLimit& releasedLimit
        = memo.releasedLimit.get ({ shared.damp, shared.dcPole, sr }, [&] { return makeLoopLimit (shared.damp, shared.dcPole, 0.6f, sr); });
    for (int l = 0; l < k; ++l)
    {
        LineSetup& line = setup.line[l];
        // Both side paths close as the base gain nears 1: at 0.95 the factors are 0.4 for coupling
        // and 0.5 for swirl. The limit for released lines needs loopLen and longestTap, so it
        // comes after setUpTaps.
        line.coupleGain = coupleAmount * std::min (8.0f * (1.0f - line.baseGain), 1.0f);
        line.swirlGain = std::min (10.0f * (1.0f - line.baseGain), 1.0f) * setup.swirl;
        if (! setup.gate && (line.coupleGain > 0.0f || line.swirlGain > 0.0f))
            limitSideFeedback (line, releasedLimit);
    }
}
} // namespace

// With a null memo the curves are computed afresh, with the same result.
LineTuningShared lineTuningShared (const float* params, float sampleRate, SetupMemo* memo)
{
    const float sr = sampleRate;
    LineTuningShared shared {};
    shared.sampleRate = sr;
    shared.damp = params[Row::damp];
    shared.dcPole = 1.0f - 10.0f * pi / sr; // a 5 Hz DC blocker
    shared.edgeShape = std::pow (params[Row::edge], 1.5f);
    const float t60 = std::max (0.05f, params[Row::t60]);
    // Log2 of the gain per sample that falls 60 dB in t60 seconds. At 1 s and 48 kHz it is about
    // -0.000208, so a loop of 100 samples needs a gain of about 0.986 per pass. The floor on t60
    // above keeps the divisor from zero.
    shared.heldDecayLog2 = (float) (-3.0 * log2Of10 / ((double) t60 * (double) sr));
    shared.releasedDecayLog2 = (float) (-3.0 * log2Of10 / (0.6 * (double) sr));

    // Held, every mode of a loop dies within twice t60; once released, within 0.6 s.
    auto heldCircle = [&] { return makeLoopCircleCurve (shared.damp, shared.dcPole, 2.0f * t60, sr); };
    auto releasedLimit = [&] { return makeLoopLimit (shared.damp, shared.dcPole, 0.6f, sr); };
    shared.heldCircle = memo != nullptr ? memo->heldCircle.get ({ shared.damp, shared.dcPole, 2.0f * t60, sr }, heldCircle) : heldCircle();
    const LoopLimit released = memo != nullptr ? memo->releasedLimit.get ({ shared.damp, shared.dcPole, sr }, releasedLimit) : releasedLimit();
    shared.releasedRadiusLog2 = (float) std::log2 ((double) released.radius);
    shared.releasedPeak = released.peak;
    return shared;
}

// Needs at least one voice, as the first one supplies the sample rate and memo for the shared
// values.
void setUpVoices (Voice* const* voices, int count, const SubBlock& block, uint32_t& rngState, VoiceSetup* setups)
{
    LineTunings tunings;
    tunings.count = 0;
    int firstLine[numVoices];
    for (int v = 0; v < count; ++v)
    {
        // Where this voice's lines begin in the batch: with three lines each, voices start at 0, 3
        // and 6.
        firstLine[v] = tunings.count;
        drawVoice (*voices[v], block, rngState, setups[v], tunings);
    }
    // Spare lanes get a harmless pitch.
    for (int b = tunings.count; b < LineTunings::most; ++b)
    {
        tunings.cents[b] = 0.0f;
        tunings.released[b] = 0;
    }

    // The voices share the parameters and the sample rate, so their lines share these values.
    const LineTuningShared shared = lineTuningShared (block.params, voices[0]->sampleRate, &voices[0]->memo);
    kernels().tuneLines (shared, tunings);

    for (int v = 0; v < count; ++v)
        finishVoice (*voices[v], block, shared, tunings, firstLine[v], setups[v]);
}

} // namespace Lro
