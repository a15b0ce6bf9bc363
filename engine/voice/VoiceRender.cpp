#include "engine/simd/Kernels.h"
#include "engine/text/ParamTable.h"
#include "engine/voice/Envelope.h"
#include "engine/voice/LoopResponse.h"
#include "engine/voice/PartialBank.h"
#include "engine/voice/Random.h"
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>

// One voice's sub-block in four stages: the set-up (pitch, lines, partials, filter and levels), the
// exciter, the lines and the output stage. Each per-sample formula is one inline function or kernel
// that the sub-block-at-once path and the sample-by-sample path of the lines share.

namespace Lro
{

namespace
{
#include "engine/voice/LoopFormulas.inl"

constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 2.0f * pi;

constexpr float spreadFactors[3][3] = { { 0.0f, 0.0f, 0.0f }, { -0.5f, 0.5f, 0.0f }, { 0.0f, 1.0f, -0.93f } };
constexpr float panPositions[3][3] = { { 0.0f, 0.0f, 0.0f }, { -1.0f, 1.0f, 0.0f }, { 0.0f, -1.0f, 1.0f } };

// Working values of one used line for one sub-block.
struct LineSetup
{
    float loopGain;
    float baseGain;
    float tapStart[4];
    float tapIncrement[4];
    float panL;
    float panR;
    float coupleGain; // coupling amount, less for lines that ring long
    float swirlGain;
    float loopLen;    // tap-1 delay at the end of the sub-block
    float longestTap; // longest of taps 2..4 across the sub-block
};

// Everything the per-sample stages need of one sub-block.
struct VoiceSetup
{
    int len;
    int lines;
    LineSetup line[maxLines];
    float damp, dcPole;
    SaturatorShape saturator;
    bool exciting;
    int partialCount;
    float bowLevel, partialLevel, noise, dethumpCoef;
    bool coupling;
    float swirl;
    float direct;
    float a1, a2, a3; // output filter
    float outGain;
};

// ---- Set-up ----------------------------------------------------------------------------------------

// Cents of the key above A4 at the end of this sub-block: note, glide scoop, bend and vibrato.
float pitchCents (Voice& voice, const float* params, float tMs, float lenF, float modWheel, float bendCents)
{
    const float glide = params[Row::glide];
    float glideOffset = 0.0f;
    if (std::abs (glide) > 0.01f)
    {
        const float hold = params[Row::glideHold];
        glideOffset = tMs < hold ? glide : glide * std::exp (-(tMs - hold) / std::max (1.0f, params[Row::glideTime]));
    }

    const float fade = std::clamp ((tMs - params[Row::vibDelay]) / 300.0f, 0.0f, 1.0f);
    voice.vibratoPhase += twoPi * params[Row::vibRate] * lenF / voice.sampleRate;
    if (voice.vibratoPhase > twoPi)
        voice.vibratoPhase -= twoPi;

    return (float) (voice.note - 69) * 100.0f + glideOffset + bendCents
           + std::sin (voice.vibratoPhase) * (fade * params[Row::vibDepth] + modWheel * 35.0f);
}

LinePans linePans (int k, float width)
{
    LinePans pans;
    const float panNorm = std::sqrt (2.0f) / std::sqrt ((float) k);
    for (int l = 0; l < k; ++l)
    {
        const float angle = (panPositions[k - 1][l] * width + 1.0f) * pi / 4.0f;
        pans.left[l] = std::cos (angle) * panNorm;
        pans.right[l] = std::sin (angle) * panNorm;
    }
    return pans;
}

// Shared inputs of the lines' set-up.
struct LineInputs
{
    float cents, spreadScale, spread, driftAmount, driftRate, dt, follow;
    float damp, dcPole, t60, edgeShape, tunnelSamples, modLevel, sinA, sinB;
    bool gate;
    LoopLimit heldLimit, releasedLimit;
};

// Pitch, loop gain and length, tap delays and pan of line l.
void setUpLine (DelayLine& line, int l, int k, const float* params, const LineInputs& in, float sr, int len,
                const LinePans& pans, uint32_t& rngState, LineSetup& setup)
{
    const float lenF = (float) len;
    const float d0 = stepDrift (line.drifts[0], in.dt, in.driftRate, in.follow, rngState);
    const float lineCents = in.cents + in.spreadScale * (in.spread * (spreadFactors[k - 1][l] + 0.08f * line.detuneRand)
                                                         + 9.0f * in.driftAmount * d0);
    const float f = 440.0f * std::exp2 (lineCents / 1200.0f);
    const float period = sr / f;
    const LoopAngle loopAngle = makeLoopAngle (twoPi * f / sr);
    const float phi = lossPhase (in.damp, loopAngle);
    const float mag = lossMagnitude (in.damp, loopAngle);

    // The period less the loss filter's lag, plus the DC blocker's lead, less the read's own delay error.
    const float loopLen = std::max (3.0f, tunedLoopLength (period, phi - dcBlockerPhaseLead (in.dcPole, loopAngle), loopAngle));

    // Gain per trip that decays 60 dB in t60, corrected for the loss filter. Where the loss filter's
    // low-frequency gain and the DC blocker's lead would let a low mode grow, it is lowered until
    // every mode dies within twice t60 while held, and within 0.6 s once released.
    setup.baseGain = limitLoopGain (std::pow (10.0f, -3.0f * period / (in.t60 * sr)) / mag, loopLen, in.heldLimit);
    setup.loopGain = setup.baseGain + (1.025f - setup.baseGain) * in.edgeShape;
    if (! in.gate)
        setup.loopGain = limitLoopGain (std::min (setup.loopGain, std::pow (10.0f, -3.0f * period / (0.6f * sr)) / mag),
                                        loopLen, in.releasedLimit);

    const float s = l == 2 ? -1.0f : 1.0f;
    const float d1 = stepDrift (line.drifts[1], in.dt, in.driftRate, in.follow, rngState);
    const float d2 = stepDrift (line.drifts[2], in.dt, in.driftRate, in.follow, rngState);
    const float d3 = stepDrift (line.drifts[3], in.dt, in.driftRate, in.follow, rngState);
    const float lfoA = 5.0f * s * params[Row::lfoAAmt] * in.sinA;
    const float volts[3] = {
        5.0f * params[Row::move2] * in.modLevel + params[Row::tune2] + lfoA + 4.0f * in.driftAmount * d1,
        5.0f * params[Row::move3] * in.modLevel + params[Row::tune3] - lfoA + 4.0f * in.driftAmount * d2,
        5.0f * params[Row::move4] * in.modLevel + params[Row::tune4] + 5.0f * s * params[Row::lfoBAmt] * in.sinB + 4.0f * in.driftAmount * d3
    };

    const float maxSlew = 0.006f * lenF;
    for (int j = 0; j < 3; ++j)
    {
        const float target = (std::clamp (volts[j], -5.0f, 5.0f) + 5.0f) / 10.0f * in.tunnelSamples;
        if (line.primed)
            line.tapOffset[j] += std::clamp (target - line.tapOffset[j], -maxSlew, maxSlew);
        else
            line.tapOffset[j] = target;
    }

    setup.loopLen = loopLen;
    setup.longestTap = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        const float end = j == 0 ? loopLen : loopLen + line.tapOffset[j - 1];
        const float start = line.primed ? line.tapDelay[j] : end;
        if (j > 0)
            setup.longestTap = std::max (setup.longestTap, std::max (start, end));
        setup.tapStart[j] = start;
        setup.tapIncrement[j] = (end - start) / lenF;
        line.tapDelay[j] = end; // the value at the end of this sub-block
    }

    setup.panL = pans.left[l];
    setup.panR = pans.right[l];
}

// Coupling and swirl feed a loop around its loss filter and DC blocker. Once released, the line's own
// gain already uses the whole decay allowance on the loudest mode; both side paths are scaled down so
// that their gains, added to it, stay within the allowance on the decay circle too.
void limitSideFeedback (LineSetup& setup, const LoopLimit& limit)
{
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
        const double r = 1.5 - (voice.oscRe[n] * voice.oscRe[n] + voice.oscIm[n] * voice.oscIm[n]) * 0.5;
        voice.oscRe[n] *= r;
        voice.oscIm[n] *= r;
    }
}

void setUpFilter (const Voice& voice, const float* params, const ShapeData& shape, float modLevel, VoiceSetup& setup)
{
    const float sr = voice.sampleRate;
    const int note = voice.note;
    const float fc = std::clamp (params[Row::cutoff]
                                     * std::exp2 ((voice.velocity - 1.0f) * params[Row::velAmt]
                                                  + curveValue (shape.curveF, keyToCurveX (note)) * params[Row::filterCurveDepth]
                                                  + (float) (note - 60) * params[Row::keyTrack] / 12.0f
                                                  + modLevel * params[Row::envAmt]),
                                 30.0f, 0.45f * sr);
    const float g = std::tan (pi * fc / sr);
    const float kq = 2.0f - 2.0f * params[Row::res];
    setup.a1 = 1.0f / (1.0f + g * (g + kq));
    setup.a2 = g * setup.a1;
    setup.a3 = g * setup.a2;
}

VoiceSetup setUpVoice (Voice& voice, const float* params, const ShapeData& shape, int len, float sinA, float sinB,
                       float modWheel, float bendCents, uint32_t& rngState)
{
    VoiceSetup setup {};
    setup.len = len;
    const float sr = voice.sampleRate;
    const float lenF = (float) len;
    const bool gate = voice.gate;
    const float strikeLevel = voice.strikeEnv.amp;

    voice.time += lenF / sr;
    const float tMs = voice.time * 1000.0f;
    const float cents = pitchCents (voice, params, tMs, lenF, modWheel, bendCents);
    const float keyFreq = 440.0f * std::exp2 (cents / 1200.0f);
    const float modLevel = voice.modEnv.amp;
    const int k = std::clamp ((int) std::lround (params[Row::lines]), 1, maxLines);
    setup.lines = k;

    const int note = voice.note;
    const float edge = params[Row::edge];
    const double drive = 6.0 * (double) edge + 0.3;
    const double bite = (double) params[Row::bite];
    const double tb = std::tanh (bite);
    setup.saturator = { drive, bite, tb, 1.0 / ((1.0 - tb * tb) * drive) };
    setup.damp = params[Row::damp];
    setup.dcPole = 1.0f - 10.0f * pi / sr; // a 5 Hz DC blocker

    LineInputs in {};
    in.cents = cents;
    in.spreadScale = note > 60 ? std::exp2 (-0.5f * (float) (note - 60) / 12.0f) : 1.0f;
    in.spread = params[Row::spread];
    in.driftAmount = params[Row::drift];
    in.driftRate = params[Row::driftRate];
    in.dt = lenF / sr;
    in.damp = setup.damp;
    in.dcPole = setup.dcPole;
    in.t60 = std::max (0.05f, params[Row::t60]);
    in.edgeShape = std::pow (edge, 1.5f);
    in.tunnelSamples = (params[Row::tunnel] + 4.0f) * sr / 1000.0f;
    in.modLevel = modLevel;
    in.sinA = sinA;
    in.sinB = sinB;
    in.gate = gate;

    SetupMemo& memo = voice.memo;
    in.follow = memo.driftFollow.get ({ in.dt, in.driftRate }, [&] { return driftFollow (in.dt, in.driftRate); });
    in.heldLimit = memo.heldLimit.get ({ in.damp, in.dcPole, 2.0f * in.t60, sr },
                                       [&] { return makeLoopLimit (in.damp, in.dcPole, 2.0f * in.t60, sr); });
    in.releasedLimit = gate ? LoopLimit { 1.0f, 1.0f }
                            : memo.releasedLimit.get ({ in.damp, in.dcPole, sr }, [&] { return makeLoopLimit (in.damp, in.dcPole, 0.6f, sr); });
    const LinePans& pans = memo.pans.get ({ (float) k, params[Row::lineWidth] }, [&] { return linePans (k, params[Row::lineWidth]); });

    for (int l = 0; l < k; ++l)
        setUpLine (voice.delayLines[l], l, k, params, in, sr, len, pans, rngState, setup.line[l]);

    const float bow = params[Row::bow];
    const float bowScale = std::clamp ((1.0f - setup.line[0].baseGain) * 30.0f, 0.002f, 1.0f);
    setup.bowLevel = gate ? bowScale * bow : 0.0f;
    const float lock = setup.bowLevel > 0.0f ? setup.bowLevel / (strikeLevel + setup.bowLevel + 1.0e-6f) : 0.0f;

    const float f0 = overtonePitch (params, shape, note, keyFreq, voice.velocity, lock);
    const float morphTime = params[Row::morphTime];
    const float morphRamp = morphTime > 0.0f ? std::min (tMs / morphTime, 1.0f) : 1.0f;
    const float morph = std::clamp (voice.velocity * params[Row::velMorph] + params[Row::morph] * morphRamp, 0.0f, 1.0f);
    setUpPartials (voice, params, shape, f0, morph, setup);

    setup.exciting = voice.strikeEnv.stage == 1 || strikeLevel > 1.0e-5f || (gate && bow > 0.001f);
    setUpFilter (voice, params, shape, modLevel, setup);

    const float velocity = voice.velocity;
    setup.partialLevel = (1.0f - params[Row::velLevel] + params[Row::velLevel] * velocity) * params[Row::otLevel];
    setup.dethumpCoef = 1.0f / (1.0f + twoPi * params[Row::dethump] / sr);
    setup.outGain = (1.0f - params[Row::volVel] + params[Row::volVel] * velocity) * params[Row::level] * 0.8f;
    setup.noise = params[Row::noise];
    setup.swirl = params[Row::swirl];
    setup.direct = params[Row::direct];
    const float coupleAmount = 0.5f * params[Row::couple];
    setup.coupling = coupleAmount > 0.0f && k > 1;
    for (int l = 0; l < k; ++l)
    {
        LineSetup& line = setup.line[l];
        line.coupleGain = coupleAmount * std::min (8.0f * (1.0f - line.baseGain), 1.0f);
        line.swirlGain = std::min (10.0f * (1.0f - line.baseGain), 1.0f) * setup.swirl;
        if (! gate && (line.coupleGain > 0.0f || line.swirlGain > 0.0f))
            limitSideFeedback (line, in.releasedLimit);
    }
    return setup;
}

// ---- Exciter ---------------------------------------------------------------------------------------

void stepEnvelopes (Voice& voice, int len, float* strike, float* vol)
{
    for (int i = 0; i < len; ++i)
    {
        strike[i] = stepEnvelope (voice.strikeEnv);
        stepEnvelope (voice.modEnv);
        vol[i] = stepEnvelope (voice.volumeEnv);
    }
}

// Partials and breath noise, gated by the strike and the bow, through the two de-thump high-passes.
void excite (Voice& voice, const VoiceSetup& setup, const float* strike, float* e, uint32_t& rngState)
{
    const int len = setup.len;
    if (! setup.exciting)
    {
        std::fill (e, e + len, 0.0f);
        return;
    }

    double sums[subBlockLength] {};
    kernels().sumPartials (voice.oscRe, voice.oscIm, voice.oscCos, voice.oscSin, voice.partialAmp, setup.partialCount, len, sums);

    float* const pink = voice.pink;
    float* const dethump = voice.dethumpState;
    const float c = setup.dethumpCoef;
    for (int i = 0; i < len; ++i)
    {
        const float wn = 2.0f * nextRandom (rngState) - 1.0f;
        pink[0] = 0.99765f * pink[0] + 0.0990460f * wn;
        pink[1] = 0.963f * pink[1] + 0.2965164f * wn;
        pink[2] = 0.57f * pink[2] + 1.0526913f * wn;
        const float breath = pink[0] + pink[1] + pink[2] + 0.1848f * wn;

        const float x = (strike[i] + setup.bowLevel) * ((float) sums[i] * setup.partialLevel + 0.2f * setup.noise * breath);
        dethump[0] = (dethump[0] + x - dethump[1]) * c;
        dethump[1] = x;
        dethump[2] = (dethump[2] + dethump[0] - dethump[3]) * c;
        dethump[3] = dethump[0];
        e[i] = dethump[2];
    }
}

// ---- Lines -----------------------------------------------------------------------------------------

// Integer position and fraction of a read `delay` samples (at least 3) behind writePos. The integer and
// fractional parts are kept apart, so the position never loses its fraction however long the note.
inline float readTap (const float* buffer, int32_t writePos, float delay)
{
    const int32_t whole = (int32_t) delay; // delays are positive: truncation is the floor
    const float frac = delay - (float) whole;
    int32_t q = writePos - whole;
    float t = 0.0f;
    if (frac > 0.0f)
    {
        q -= 1;
        t = 1.0f - frac;
    }
    return catmullRom (buffer[(q - 1) & lineMask], buffer[q & lineMask], buffer[(q + 1) & lineMask], buffer[(q + 2) & lineMask], t);
}

// The loss filter and the DC blocker of one loop sample.
inline float lossAndDcStep (DelayLine& line, float tap, float damp, float dcPole)
{
    line.lossState = damp * line.lossState + (1.0f - damp) * tap;
    const float y = line.lossState - line.dcPrevIn + dcPole * line.dcOut;
    line.dcPrevIn = line.lossState;
    line.dcOut = y;
    return y;
}

// The saturator's output for input v: the mean of its curve between the previous input and v, from the
// antiderivative, or the curve at the midpoint where the two are too close for the difference quotient.
inline float saturatorOutput (double v, double integral, double prevIn, double prevF, const SaturatorShape& sat)
{
    double a;
    if (std::abs (v - prevIn) > 1.0e-4)
        a = (integral - prevF) / (v - prevIn);
    else
    {
        const double vm = 0.5 * (v + prevIn);
        a = (std::tanh (sat.drive * vm + sat.bite) - sat.tb) * sat.satNorm - vm;
    }
    return (float) (a + v);
}

inline float swirlInput (const LineSetup& setup, float swirl, float tap2, float tap3, float tap4)
{
    return swirl > 0.0f ? setup.swirlGain * (tap2 + tap3 + tap4) / 3.0f : 0.0f;
}

inline float mixOf (float tap1, float tap2, float tap3, float tap4) { return 0.25f * (tap1 + tap2 + tap3 + tap4); }

// True if no read of this sub-block reaches a sample the sub-block itself writes: every tap lies at
// least len + 8 samples back and far enough from the ring's length not to wrap onto the new samples.
// Then a line can be read for the whole sub-block first and written after.
bool readsOnlyOlderSamples (const LineSetup& setup, int len)
{
    const float lowest = (float) len + 8.0f;
    const float highest = (float) (lineLength - len - 8);
    for (int j = 0; j < 4; ++j)
    {
        const float first = setup.tapStart[j];
        const float last = setup.tapStart[j] + (float) (len - 1) * setup.tapIncrement[j];
        if (! (std::min (first, last) >= lowest && std::max (first, last) <= highest))
            return false;
    }
    return true;
}

// The lines of a voice as they stood at the start of the sub-block, for the coupling reads.
struct LineStarts
{
    const float* buffers[maxLines];
    int32_t writePos[maxLines];
    int count;
};

// One line over a whole sub-block, in stages: all reads, the loss filter and DC blocker, all saturator
// integrals, the saturator steps, then all writes.
void renderLineBlock (DelayLine& line, int index, const LineStarts* coupled, const LineSetup& setup, const VoiceSetup& voice,
                      const float* e, float* mix)
{
    const int len = voice.len;
    const Kernels& k = kernels();
    float* const buffer = line.buffer.data();
    const int32_t writePos = line.writePos;

    float taps[4][subBlockLength];
    for (int j = 0; j < 4; ++j)
        k.catmullRomRun (buffer, writePos, setup.tapStart[j], setup.tapIncrement[j], len, taps[j]);

    float couple[subBlockLength] {};
    if (coupled != nullptr)
    {
        // The other lines' reads reach no further than this line's, so they too see only samples
        // written before this sub-block, even where those lines have already been rendered.
        float other[subBlockLength];
        for (int u = 0; u < coupled->count; ++u)
        {
            if (u == index)
                continue;
            k.catmullRomRun (coupled->buffers[u], coupled->writePos[u], setup.tapStart[0], setup.tapIncrement[0], len, other);
            for (int i = 0; i < len; ++i)
                couple[i] += other[i];
        }
        const float others = (float) (coupled->count - 1);
        for (int i = 0; i < len; ++i)
            couple[i] /= others;
    }

    double v[subBlockLength], integral[subBlockLength];
    for (int i = 0; i < len; ++i)
    {
        mix[i] = mixOf (taps[0][i], taps[1][i], taps[2][i], taps[3][i]);
        v[i] = (double) (lossAndDcStep (line, taps[0][i], voice.damp, voice.dcPole) + setup.coupleGain * couple[i]);
    }
    k.saturatorIntegrals (v, integral, len, voice.saturator);

    double prevIn = line.satPrevIn, prevF = line.satPrevF;
    for (int i = 0; i < len; ++i)
    {
        const float shaped = saturatorOutput (v[i], integral[i], prevIn, prevF, voice.saturator);
        prevIn = v[i];
        prevF = integral[i];
        const float swirl = swirlInput (setup, voice.swirl, taps[1][i], taps[2][i], taps[3][i]);
        buffer[(writePos + i) & lineMask] = shaped * setup.loopGain + swirl + e[i];
    }
    line.satPrevIn = prevIn;
    line.satPrevF = prevF;
    line.writePos = writePos + len;
}

// Lines whose taps reach into the sub-block itself (short loops) go sample by sample; every read of a
// sample lies at least three samples behind the write positions, so all lines are read first, then
// shaped together, then written.
void renderLinesPerSample (Voice& voice, const VoiceSetup& setup, const float* e, float* sumL, float* sumR)
{
    const int k = setup.lines;
    for (int i = 0; i < setup.len; ++i)
    {
        double v[maxLines], integral[maxLines];
        float swirlIn[maxLines], mixIn[maxLines];
        const float fi = (float) i;
        for (int l = 0; l < k; ++l)
        {
            DelayLine& line = voice.delayLines[l];
            const LineSetup& s = setup.line[l];
            float taps[4];
            for (int j = 0; j < 4; ++j)
                taps[j] = readTap (line.buffer.data(), line.writePos, s.tapStart[j] + fi * s.tapIncrement[j]);

            float c = 0.0f;
            if (setup.coupling)
            {
                for (int u = 0; u < k; ++u)
                    if (u != l)
                        c += readTap (voice.delayLines[u].buffer.data(), voice.delayLines[u].writePos, s.tapStart[0] + fi * s.tapIncrement[0]);
                c /= (float) (k - 1);
            }
            v[l] = (double) (lossAndDcStep (line, taps[0], setup.damp, setup.dcPole) + s.coupleGain * c);
            swirlIn[l] = swirlInput (s, setup.swirl, taps[1], taps[2], taps[3]);
            mixIn[l] = mixOf (taps[0], taps[1], taps[2], taps[3]);
        }
        kernels().saturatorIntegrals (v, integral, k, setup.saturator);

        float left = 0.0f, right = 0.0f;
        for (int l = 0; l < k; ++l)
        {
            DelayLine& line = voice.delayLines[l];
            const LineSetup& s = setup.line[l];
            const float shaped = saturatorOutput (v[l], integral[l], line.satPrevIn, line.satPrevF, setup.saturator);
            line.satPrevIn = v[l];
            line.satPrevF = integral[l];
            line.buffer[(size_t) (line.writePos & lineMask)] = shaped * s.loopGain + swirlIn[l] + e[i];
            ++line.writePos;
            left += mixIn[l] * s.panL;
            right += mixIn[l] * s.panR;
        }
        sumL[i] = left;
        sumR[i] = right;
    }
}

void renderLines (Voice& voice, const VoiceSetup& setup, const float* e, float* sumL, float* sumR)
{
    const int k = setup.lines;
    bool blockwise = true;
    for (int l = 0; l < k && blockwise; ++l)
        blockwise = readsOnlyOlderSamples (setup.line[l], setup.len);
    if (! blockwise)
    {
        renderLinesPerSample (voice, setup, e, sumL, sumR);
        return;
    }

    LineStarts starts;
    starts.count = k;
    for (int l = 0; l < k; ++l)
    {
        starts.buffers[l] = voice.delayLines[l].buffer.data();
        starts.writePos[l] = voice.delayLines[l].writePos;
    }
    float mix[maxLines][subBlockLength];
    for (int l = 0; l < k; ++l)
        renderLineBlock (voice.delayLines[l], l, setup.coupling ? &starts : nullptr, setup.line[l], setup, e, mix[l]);
    for (int i = 0; i < setup.len; ++i)
    {
        float left = 0.0f, right = 0.0f;
        for (int l = 0; l < k; ++l)
        {
            left += mix[l][i] * setup.line[l].panL;
            right += mix[l][i] * setup.line[l].panR;
        }
        sumL[i] = left;
        sumR[i] = right;
    }
}

// ---- Output stage ----------------------------------------------------------------------------------

// Direct out, the output DC blockers and the trapezoidal state-variable low-pass, then the volume.
void outputStage (Voice& voice, const VoiceSetup& setup, const float* e, const float* vol, const float* sumL,
                  const float* sumR, float* outL, float* outR)
{
    for (int i = 0; i < setup.len; ++i)
    {
        const float dr = e[i] * setup.direct;
        const float x[2] = { sumL[i] + dr, sumR[i] + dr };
        float low[2];
        for (int side = 0; side < 2; ++side)
        {
            const float y = x[side] - voice.outDcIn[side] + 0.9995f * voice.outDcOut[side];
            voice.outDcIn[side] = x[side];
            voice.outDcOut[side] = y;

            const float ic1 = voice.svfIc1[side];
            const float ic2 = voice.svfIc2[side];
            const float d = y - ic2;
            const float band = setup.a1 * ic1 + setup.a2 * d;
            low[side] = ic2 + setup.a2 * ic1 + setup.a3 * d;
            voice.svfIc1[side] = 2.0f * band - ic1;
            voice.svfIc2[side] = 2.0f * low[side] - ic2;
        }
        outL[i] += vol[i] * setup.outGain * low[0];
        outR[i] += vol[i] * setup.outGain * low[1];
    }
}

void finishBlock (Voice& voice, int k)
{
    for (int l = 0; l < k; ++l)
    {
        DelayLine& line = voice.delayLines[l];
        line.primed = true;
        if (line.writePos > (1 << 30))
            line.writePos = (line.writePos & lineMask) | lineLength;
    }
    for (int l = k; l < maxLines; ++l)
        if (voice.delayLines[l].primed)
            clearDelayLine (voice.delayLines[l]);

    if (voice.volumeEnv.stage == 0)
        voice.active = false;
}
} // namespace

void renderVoiceBlock (Voice& voice, const float* params, const ShapeData& shape, float* outL, float* outR,
                       int len, float sinA, float sinB, float modWheel, float bendCents, uint32_t& rngState)
{
    const VoiceSetup setup = setUpVoice (voice, params, shape, len, sinA, sinB, modWheel, bendCents, rngState);

    // Envelopes and excitation first: they do not depend on the lines, and the random draws keep their
    // order because nothing else in the sub-block draws.
    float strike[subBlockLength], vol[subBlockLength], e[subBlockLength];
    stepEnvelopes (voice, len, strike, vol);
    excite (voice, setup, strike, e, rngState);

    float sumL[subBlockLength], sumR[subBlockLength];
    renderLines (voice, setup, e, sumL, sumR);
    outputStage (voice, setup, e, vol, sumL, sumR, outL, outR);
    finishBlock (voice, setup.lines);
}

} // namespace Lro
