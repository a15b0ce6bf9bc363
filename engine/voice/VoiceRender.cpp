#include "engine/simd/Kernels.h"
#include "engine/voice/Envelope.h"
#include "engine/voice/Random.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceSetup.h"

#include <algorithm>
#include <cmath>

// The voices of a sub-block in stages: the set-up of all of them (VoiceSetup.cpp), then for each voice
// the envelopes, the exciter, the lines and the output stage. Each per-sample formula is one inline
// function or kernel that the sub-block-at-once path and the sample-by-sample path of the lines share.

namespace Lro
{

namespace
{
#include "engine/voice/LoopFormulas.inl"

// ---- Exciter ---------------------------------------------------------------------------------------

// The recursions below work on local copies of their states, which the compiler may keep in registers
// (the output arrays could otherwise alias the voice).

// The three envelopes of each voice, in lanes 3 v (strike), 3 v + 1 (modulation) and 3 v + 2 (volume).
constexpr int strikeLane = 0, volumeLane = 2;

void loadEnvelope (const Envelope& env, int lane, EnvelopeLanes& lanes)
{
    lanes.amp[lane] = env.amp;
    lanes.stage[lane] = env.stage;
    lanes.attackStep[lane] = env.attackStep;
    lanes.attackInc[lane] = env.attackInc;
    lanes.decayCoef[lane] = env.decayCoef;
    lanes.releaseCoef[lane] = env.releaseCoef;
    lanes.sustain[lane] = env.sustain;
}

void storeEnvelope (Envelope& env, int lane, const EnvelopeLanes& lanes)
{
    env.amp = lanes.amp[lane];
    env.stage = lanes.stage[lane];
    env.attackStep = lanes.attackStep[lane];
}

// Steps the envelopes of every voice of the sub-block together.
void stepEnvelopes (Voice* const* voices, int count, int len, EnvelopeLanes& lanes)
{
    static_assert (EnvelopeLanes::lanes >= 3 * numVoices);
    lanes.len = len;
    for (int v = 0; v < count; ++v)
    {
        loadEnvelope (voices[v]->strikeEnv, 3 * v, lanes);
        loadEnvelope (voices[v]->modEnv, 3 * v + 1, lanes);
        loadEnvelope (voices[v]->volumeEnv, 3 * v + 2, lanes);
    }
    for (int lane = 3 * count; lane < EnvelopeLanes::lanes; ++lane)
        loadEnvelope (Envelope {}, lane, lanes);
    kernels().envelopes (lanes);
    for (int v = 0; v < count; ++v)
    {
        storeEnvelope (voices[v]->strikeEnv, 3 * v, lanes);
        storeEnvelope (voices[v]->modEnv, 3 * v + 1, lanes);
        storeEnvelope (voices[v]->volumeEnv, 3 * v + 2, lanes);
    }
}

void envelopeLevels (const EnvelopeLanes& lanes, int lane, float* out)
{
    for (int i = 0; i < lanes.len; ++i)
        out[i] = lanes.out[i][lane];
}

// The excitation of every voice: for those that excite their lines, the partials and the breath
// noise, gated by the strike and the bow, through the two de-thump high-passes, in lanes (one per
// exciting voice); zero for the rest.
void exciteVoices (Voice* const* voices, int count, const VoiceSetup* setups, const EnvelopeLanes& envelopes,
                   float (*e)[subBlockLength])
{
    static_assert (ExciterLanes::lanes >= numVoices);
    ExciterLanes lanes;
    const int len = setups[0].len;
    lanes.len = len;
    int voiceOf[numVoices];
    int used = 0;
    for (int v = 0; v < count; ++v)
    {
        const VoiceSetup& setup = setups[v];
        if (! setup.exciting)
        {
            std::fill (e[v], e[v] + subBlockLength, 0.0f);
            continue;
        }
        Voice& voice = *voices[v];
        const int lane = used++;
        voiceOf[lane] = v;
        double sums[subBlockLength] {};
        kernels().sumPartials (voice.oscRe, voice.oscIm, voice.oscCos, voice.oscSin, voice.partialAmp, setup.partialCount, len, sums);
        for (int i = 0; i < len; ++i)
        {
            lanes.strike[i][lane] = envelopes.out[i][3 * v + strikeLane];
            lanes.partials[i][lane] = (float) sums[i];
            lanes.whiteNoise[i][lane] = setup.whiteNoise[i];
        }
        lanes.bowLevel[lane] = setup.bowLevel;
        lanes.partialLevel[lane] = setup.partialLevel;
        lanes.noise[lane] = setup.noise;
        lanes.dethumpCoef[lane] = setup.dethumpCoef;
        for (int j = 0; j < 3; ++j)
            lanes.pink[j][lane] = voice.pink[j];
        for (int j = 0; j < 4; ++j)
            lanes.dethump[j][lane] = voice.dethumpState[j];
    }
    if (used == 0)
        return;

    // Spare lanes run on zeros.
    for (int lane = used; lane < ExciterLanes::lanes; ++lane)
    {
        for (int i = 0; i < len; ++i)
            lanes.strike[i][lane] = lanes.partials[i][lane] = lanes.whiteNoise[i][lane] = 0.0f;
        lanes.bowLevel[lane] = lanes.partialLevel[lane] = lanes.noise[lane] = lanes.dethumpCoef[lane] = 0.0f;
        for (float* state : { lanes.pink[0], lanes.pink[1], lanes.pink[2], lanes.dethump[0], lanes.dethump[1], lanes.dethump[2], lanes.dethump[3] })
            state[lane] = 0.0f;
    }
    lanes.used = used;
    kernels().exciters (lanes);

    for (int lane = 0; lane < used; ++lane)
    {
        const int v = voiceOf[lane];
        Voice& voice = *voices[v];
        for (int i = 0; i < len; ++i)
            e[v][i] = lanes.out[i][lane];
        for (int j = 0; j < 3; ++j)
            voice.pink[j] = lanes.pink[j][lane];
        for (int j = 0; j < 4; ++j)
            voice.dethumpState[j] = lanes.dethump[j][lane];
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

// The saturator's output for input v: the mean of its curve between the previous input and v, from the
// antiderivative, or the curve at the midpoint where the two are too close for the difference quotient.
inline float saturatorOutput (double v, double integral, double prevIn, double prevF, const SaturatorShape& sat)
{
    double a;
    if (std::abs (v - prevIn) > saturatorMinStep)
        a = saturatorQuotient (integral, prevF, v, prevIn);
    else
    {
        const double vm = 0.5 * (v + prevIn);
        a = saturatorMidpoint (std::tanh (vm * sat.drive + sat.bite), vm, sat);
    }
    return (float) (a + v);
}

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

// One line over a whole sub-block, through the line kernel.
void renderLineBlock (DelayLine& line, int index, const LineStarts* coupled, const LineSetup& setup, const VoiceSetup& voice,
                      const float* e, float* mix)
{
    LineBlock block;
    block.ring = line.buffer.data();
    block.writePos = line.writePos;
    block.lossState = line.lossState;
    block.dcPrevIn = line.dcPrevIn;
    block.dcOut = line.dcOut;
    block.satPrevIn = line.satPrevIn;
    block.satPrevF = line.satPrevF;
    block.len = voice.len;
    for (int j = 0; j < 4; ++j)
    {
        block.tapStart[j] = setup.tapStart[j];
        block.tapIncrement[j] = setup.tapIncrement[j];
    }
    block.damp = voice.damp;
    block.dcPole = voice.dcPole;
    block.loopGain = setup.loopGain;
    block.saturator = voice.saturator;
    // The other lines' reads reach no further than this line's, so they too see only samples written
    // before this sub-block, even where those lines have already been rendered.
    block.coupledCount = 0;
    if (coupled != nullptr)
        for (int u = 0; u < coupled->count; ++u)
            if (u != index)
            {
                block.coupledRings[block.coupledCount] = coupled->buffers[u];
                block.coupledWritePos[block.coupledCount] = coupled->writePos[u];
                ++block.coupledCount;
            }
    block.coupleGain = setup.coupleGain;
    block.swirlOn = voice.swirl > 0.0f;
    block.swirlGain = setup.swirlGain;
    block.excitation = e;
    block.mix = mix;

    kernels().lineBlock (block);

    line.writePos = block.writePos;
    line.lossState = block.lossState;
    line.dcPrevIn = block.dcPrevIn;
    line.dcOut = block.dcOut;
    line.satPrevIn = block.satPrevIn;
    line.satPrevF = block.satPrevF;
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
            v[l] = (double) (lossAndDcStep (line.lossState, line.dcPrevIn, line.dcOut, taps[0], setup.damp, setup.dcPole)
                             + s.coupleGain * c);
            swirlIn[l] = setup.swirl > 0.0f ? swirlFeed (s.swirlGain, taps[1], taps[2], taps[3]) : 0.0f;
            mixIn[l] = tapMix (taps[0], taps[1], taps[2], taps[3]);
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
            line.buffer[(size_t) (line.writePos & lineMask)] = loopWrite (shaped, s.loopGain, swirlIn[l], e[i]);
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
    bool stale = false;
    for (int l = 0; l < k; ++l)
        stale = stale || voice.delayLines[l].writePos < voice.delayLines[l].staleEnd;
    if (stale)
    {
        // Coupling reads every line as deep as any of the voice's taps; Catmull-Rom reaches two samples further.
        float deepest = cleanDepth (voice) - 3.0f;
        for (int l = 0; l < k; ++l)
            deepest = std::max ({ deepest, setup.line[l].longestTap, setup.line[l].tapStart[0], setup.line[l].loopLen });
        for (int l = 0; l < k; ++l)
            keepReadsClean (voice.delayLines[l], deepest + 3.0f);
    }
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
    // Summed in local arrays: sumL and sumR might alias each other for all the compiler knows, which kept
    // it from running the sums in vectors.
    float left[subBlockLength], right[subBlockLength];
    for (int i = 0; i < setup.len; ++i)
    {
        left[i] = mix[0][i] * setup.line[0].panL;
        right[i] = mix[0][i] * setup.line[0].panR;
    }
    for (int l = 1; l < k; ++l)
    {
        const float panL = setup.line[l].panL, panR = setup.line[l].panR;
        for (int i = 0; i < setup.len; ++i)
        {
            left[i] += mix[l][i] * panL;
            right[i] += mix[l][i] * panR;
        }
    }
    std::copy (left, left + setup.len, sumL);
    std::copy (right, right + setup.len, sumR);
}

// ---- Output stage ----------------------------------------------------------------------------------

// A voice's lanes of the output stage: its lines' mix with the direct out, its volume, filter states and
// coefficients. The stage itself (the output DC blockers, the trapezoidal state-variable low-pass and the
// volume) runs for all voices at once in the kernel.
void loadOutputLanes (const Voice& voice, const VoiceSetup& setup, const float* e, const float* vol, const float* sumL,
                      const float* sumR, int v, VoiceOutputs& outputs)
{
    const int left = 2 * v, right = left + 1;
    const float direct = setup.direct, outGain = setup.outGain; // the lanes' stores could alias the set-up
    for (int i = 0; i < setup.len; ++i)
    {
        const float dr = e[i] * direct;
        outputs.in[i][left] = sumL[i] + dr;
        outputs.in[i][right] = sumR[i] + dr;
        outputs.gain[i][left] = outputs.gain[i][right] = vol[i] * outGain;
    }
    for (int side = 0; side < 2; ++side)
    {
        outputs.dcIn[left + side] = voice.outDcIn[side];
        outputs.dcOut[left + side] = voice.outDcOut[side];
        outputs.ic1[left + side] = voice.svfIc1[side];
        outputs.ic2[left + side] = voice.svfIc2[side];
        outputs.a1[left + side] = setup.a1;
        outputs.a2[left + side] = setup.a2;
        outputs.a3[left + side] = setup.a3;
    }
}

void storeOutputStates (Voice& voice, int v, const VoiceOutputs& outputs)
{
    for (int side = 0; side < 2; ++side)
    {
        voice.outDcIn[side] = outputs.dcIn[2 * v + side];
        voice.outDcOut[side] = outputs.dcOut[2 * v + side];
        voice.svfIc1[side] = outputs.ic1[2 * v + side];
        voice.svfIc2[side] = outputs.ic2[2 * v + side];
    }
}

// Spare lanes run on zeros.
void clearSpareLanes (VoiceOutputs& outputs)
{
    const int first = 2 * outputs.count;
    const int spare = VoiceOutputs::lanes - first;
    for (int i = 0; i < outputs.len; ++i)
    {
        std::fill_n (outputs.in[i] + first, spare, 0.0f);
        std::fill_n (outputs.gain[i] + first, spare, 0.0f);
    }
    for (float* lanes : { outputs.dcIn, outputs.dcOut, outputs.ic1, outputs.ic2, outputs.a1, outputs.a2, outputs.a3 })
        std::fill_n (lanes + first, spare, 0.0f);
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

void renderVoiceGroup (Voice* const* voices, int count, const SubBlock& block, float* outL, float* outR, uint32_t& rngState)
{
    VoiceSetup setups[numVoices];
    setUpVoices (voices, count, block, rngState, setups);

    EnvelopeLanes envelopes;
    stepEnvelopes (voices, count, block.len, envelopes);

    float e[numVoices][subBlockLength];
    exciteVoices (voices, count, setups, envelopes, e);

    VoiceOutputs outputs;
    outputs.len = block.len;
    outputs.count = count;
    for (int v = 0; v < count; ++v)
    {
        Voice& voice = *voices[v];
        const VoiceSetup& setup = setups[v];
        float vol[subBlockLength];
        envelopeLevels (envelopes, 3 * v + volumeLane, vol);

        float sumL[subBlockLength], sumR[subBlockLength];
        renderLines (voice, setup, e[v], sumL, sumR);
        loadOutputLanes (voice, setup, e[v], vol, sumL, sumR, v, outputs);
    }
    clearSpareLanes (outputs);
    kernels().voiceOutputs (outputs, outL, outR);

    for (int v = 0; v < count; ++v)
    {
        storeOutputStates (*voices[v], v, outputs);
        finishBlock (*voices[v], setups[v].lines);
    }
}

} // namespace Lro
