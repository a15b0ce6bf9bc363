/*
 * Renders one sub-block of one voice and adds it to outL and outR. Pitch, gains, tap delays and
 * filter coefficients are worked out first, the per-line ones into a LineSetup. The sample loop
 * then turns oscillators and noise into an excitation that feeds a set of delay-line loops. For
 * each sample the lines are read, saturated and written, in that order, and their mixed taps pass
 * a DC blocker and a low-pass. Oscillator, delay and filter states stay in the Voice, so its
 * sub-blocks must be rendered in time order, with len above zero.
 */
#include "engine/Envelope.h"
#include "engine/LoopResponse.h"
#include "engine/ParamTable.h"
#include "engine/PartialBank.h"
#include "engine/Random.h"
#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 2.0f * pi;
constexpr double ln2 = 0.69314718055994530942;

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
        // A main gain of 0.9 and a side gain of 0.4 leave room for 0.1, so the scale is 0.25; a
        // main gain of 1 or more shuts both side paths. The caller skips lines whose side gains
        // are both zero, which keeps a zero sideGain out of this division.
        const float scale = std::max (0.0f, 1.0f - mainGain) / sideGain;
        setup.coupleGain *= scale;
        setup.swirlGain *= scale;
    }
}

// Row is the line count less one, column the line. A spread of 10 puts two lines at -5 and +5
// cents; with three, the uneven 1 and -0.93 give the second and third different beat rates against
// the first.
constexpr float spreadFactors[3][3] = { { 0.0f, 0.0f, 0.0f }, { -0.5f, 0.5f, 0.0f }, { 0.0f, 1.0f, -0.93f } };
// -1 is left and 1 right. Like the table above it has three rows and columns, so maxLines cannot
// pass 3 unless both grow.
constexpr float panPositions[3][3] = { { 0.0f, 0.0f, 0.0f }, { -1.0f, 1.0f, 0.0f }, { 0.0f, -1.0f, 1.0f } };

// 4-point Catmull-Rom weights applied to the samples one before, at, one after and two after the read.
inline float catmullRom (float x0, float x1, float x2, float x3, float t)
{
    // Gives x1 at t = 0 and x2 at t = 1, so the output stays continuous when a moving delay
    // crosses from one sample to the next.
    return ((x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3 + (1.5f * (x1 - x2) + 0.5f * (x3 - x0)) * t) * t
            + 0.5f * (x2 - x0)) * t
           + x1;
}

// Integer position and fraction of a read `delay` samples (at least 3) behind writePos. The integer and
// fractional parts are kept apart, so the position never loses its fraction however long the note.
inline void splitDelay (int32_t writePos, float delay, int32_t& q, float& t)
{
    const int32_t whole = (int32_t) delay; // delays are positive: truncation is the floor
    const float frac = delay - (float) whole;
    q = writePos - whole;
    t = 0.0f;
    // A delay of 10.25 yields q = writePos - 11 and t = 0.75; a delay of 10 yields writePos - 10
    // and t = 0. At the minimum of 3 the last sample used, q + 2, is writePos - 1, the newest one
    // written.
    if (frac > 0.0f)
    {
        q -= 1;
        t = 1.0f - frac;
    }
}

inline float readTap (const float* buffer, int32_t writePos, float delay)
{
    int32_t q;
    float t;
    splitDelay (writePos, delay, q, t);
    return catmullRom (buffer[(q - 1) & lineMask], buffer[q & lineMask], buffer[(q + 1) & lineMask],
                       buffer[(q + 2) & lineMask], t);
}

// The four taps of a line at once: the gathers first, then the same arithmetic in four lanes.
inline void readFourTaps (const float* buffer, int32_t writePos, const float* delays, float* taps)
{
    float x0[4], x1[4], x2[4], x3[4], t[4];
    for (int j = 0; j < 4; ++j)
    {
        int32_t q;
        splitDelay (writePos, delays[j], q, t[j]);
        x0[j] = buffer[(q - 1) & lineMask];
        x1[j] = buffer[q & lineMask];
        x2[j] = buffer[(q + 1) & lineMask];
        x3[j] = buffer[(q + 2) & lineMask];
    }
    for (int j = 0; j < 4; ++j)
        taps[j] = catmullRom (x0[j], x1[j], x2[j], x3[j], t[j]);
}

// Antiderivative of (tanh(drive v + bite) - tb) * satNorm - v; log cosh written so it cannot overflow.
inline double saturatorIntegral (double v, double drive, double bite, double tb, double satNorm)
{
    // Uses log cosh u = |u| + log1p (exp (-2 |u|)) - ln 2. The cosh of 800 would exceed a double;
    // this form just gives 800 - ln 2.
    const double u = std::abs (drive * v + bite);
    return ((u + std::log1p (std::exp (-2.0 * u)) - ln2) / drive - tb * v) * satNorm - 0.5 * v * v;
}
} // namespace

void renderVoiceBlock (Voice& voice, const float* params, const ShapeData& shape, float* outL, float* outR,
                       int len, float sinA, float sinB, float modWheel, float bendCents, uint32_t& rngState)
{
    const float sr = voice.sampleRate;
    const float lenF = (float) len;
    const bool gate = voice.gate;
    const float strikeLevel = voice.strikeEnv.amp;

    voice.time += lenF / sr;
    const float tMs = voice.time * 1000.0f;

    const float glide = params[Row::glide];
    float glideOffset = 0.0f;
    if (std::abs (glide) > 0.01f)
    {
        const float hold = params[Row::glideHold];
        // With a glide of -1200, a hold of 50 and a time of 100, the offset is -1200 cents until
        // 50 ms and about -441 at 150 ms.
        glideOffset = tMs < hold ? glide
                                 : glide * std::exp (-(tMs - hold) / std::max (1.0f, params[Row::glideTime]));
    }

    const float fade = std::clamp ((tMs - params[Row::vibDelay]) / 300.0f, 0.0f, 1.0f);
    voice.vibratoPhase += twoPi * params[Row::vibRate] * lenF / sr;
    if (voice.vibratoPhase > twoPi)
        voice.vibratoPhase -= twoPi;

    const int note = voice.note;
    // Pitch sources add up in cents from 440 Hz: note 81 unmodulated is 1200 cents, or 880 Hz. Mod
    // wheel vibrato is not subject to the delayed fade.
    const float cents = (float) (note - 69) * 100.0f + glideOffset + bendCents
                        + std::sin (voice.vibratoPhase) * (fade * params[Row::vibDepth] + modWheel * 35.0f);
    const float keyFreq = 440.0f * std::exp2 (cents / 1200.0f);
    const float modLevel = voice.modEnv.amp;

    const int k = std::clamp ((int) std::lround (params[Row::lines]), 1, maxLines);

    const float tunnelSamples = (params[Row::tunnel] + 4.0f) * sr / 1000.0f;
    const float edge = params[Row::edge];
    const float edgeShape = std::pow (edge, 1.5f);
    const double drive = 6.0 * (double) edge + 0.3;
    const double bite = (double) params[Row::bite];
    const double tb = std::tanh (bite);
    // The tanh curve has slope drive * (1 - tb^2) at zero input. Dividing by it, with tb
    // subtracted, lets quiet signals pass unchanged whatever drive and bite are.
    const double satNorm = 1.0 / ((1.0 - tb * tb) * drive);
    const float dcPole = 1.0f - 10.0f * pi / sr;
    // Above note 60 the detune in cents halves every 24 notes, so beating speeds up more slowly
    // than pitch; note 84 gets 0.5.
    const float spreadScale = note > 60 ? std::exp2 (-0.5f * (float) (note - 60) / 12.0f) : 1.0f;

    const float damp = params[Row::damp];
    // At 48 kHz a period of 100 samples makes 960 trips in a t60 of 2 s, so each trip takes 1/960
    // of the 60 dB, a gain of about 0.9928.
    const float t60 = std::max (0.05f, params[Row::t60]);
    const float dt = lenF / sr;
    const LoopLimit heldLimit = makeLoopLimit (damp, dcPole, 2.0f * t60, sr);
    const LoopLimit releasedLimit = gate ? LoopLimit { 1.0f, 1.0f } : makeLoopLimit (damp, dcPole, 0.6f, sr);
    const float driftRate = params[Row::driftRate];
    const float driftAmount = params[Row::drift];

    LineSetup setups[maxLines];
    for (int l = 0; l < k; ++l)
    {
        DelayLine& line = voice.delayLines[l];
        LineSetup& setup = setups[l];

        const float d0 = stepDrift (line.drifts[0], dt, driftRate, rngState);
        const float lineCents = cents + spreadScale * (params[Row::spread] * (spreadFactors[k - 1][l] + 0.08f * line.detuneRand)
                                                       + 9.0f * driftAmount * d0);
        const float f = 440.0f * std::exp2 (lineCents / 1200.0f);
        const float period = sr / f;
        const float w = twoPi * f / sr;
        const LoopAngle loopAngle = makeLoopAngle (w);
        const float phi = lossPhase (damp, loopAngle);
        const float mag = lossMagnitude (damp, loopAngle);

        // The period less the loss filter's lag, plus the DC blocker's lead, less the read's own delay error.
        const float loopLen = std::max (3.0f, tunedLoopLength (period, phi - dcBlockerPhaseLead (dcPole, loopAngle), loopAngle));

        // Gain per trip that decays 60 dB in t60, corrected for the loss filter. Where the loss filter's
        // low-frequency gain and the DC blocker's lead would let a low mode grow, it is lowered until
        // every mode dies within twice t60 while held, and within 0.6 s once released.
        setup.baseGain = limitLoopGain (std::pow (10.0f, -3.0f * period / (t60 * sr)) / mag, loopLen, heldLimit);
        // Edge moves the gain toward 1.025, where the saturator rather than the decay has to hold
        // the level. An edge of 0.25 gives a shape of 0.125, which lifts 0.985 to 0.99.
        setup.loopGain = setup.baseGain + (1.025f - setup.baseGain) * edgeShape;
        // Once released, the gain is capped at the 0.6 s decay, so a loop that edge was sustaining
        // also dies; the min keeps a gain that is already lower.
        if (! gate)
            setup.loopGain = limitLoopGain (std::min (setup.loopGain, std::pow (10.0f, -3.0f * period / (0.6f * sr)) / mag),
                                            loopLen, releasedLimit);

        const float s = l == 2 ? -1.0f : 1.0f;
        const float d1 = stepDrift (line.drifts[1], dt, driftRate, rngState);
        const float d2 = stepDrift (line.drifts[2], dt, driftRate, rngState);
        const float d3 = stepDrift (line.drifts[3], dt, driftRate, rngState);
        const float volts[3] = {
            5.0f * params[Row::move2] * modLevel + params[Row::tune2] + 5.0f * s * params[Row::lfoAAmt] * sinA + 4.0f * driftAmount * d1,
            5.0f * params[Row::move3] * modLevel + params[Row::tune3] - 5.0f * s * params[Row::lfoAAmt] * sinA + 4.0f * driftAmount * d2,
            5.0f * params[Row::move4] * modLevel + params[Row::tune4] + 5.0f * s * params[Row::lfoBAmt] * sinB + 4.0f * driftAmount * d3
        };

        // Limits a tap's offset to 0.006 samples of change per sample, about 10 cents of pitch
        // shift, however far the target jumps.
        const float maxSlew = 0.006f * lenF;
        for (int j = 0; j < 3; ++j)
        {
            // Maps -5..5 onto 0..tunnelSamples: with tunnel at 0 and 48 kHz that is 192 samples,
            // and a sum of 0 lands on 96.
            const float target = (std::clamp (volts[j], -5.0f, 5.0f) + 5.0f) / 10.0f * tunnelSamples;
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
            // A line's first sub-block has no earlier delays to ramp from, so it starts at its
            // targets instead of sweeping to them.
            const float start = line.primed ? line.tapDelay[j] : end;
            if (j > 0)
                setup.longestTap = std::max (setup.longestTap, std::max (start, end));
            setup.tapStart[j] = start;
            // The last sample stops one step short of end, which is where the next sub-block
            // starts, so the ramp has no jump or repeated value.
            setup.tapIncrement[j] = (end - start) / lenF;
            line.tapDelay[j] = end; // the value at the end of this sub-block
        }

        const float angle = (panPositions[k - 1][l] * params[Row::lineWidth] + 1.0f) * pi / 4.0f;
        // Keeps the summed power of the pan gains the same for each line count: one centred line
        // gets 1 on both sides, two hard-panned lines get 1 on their own side.
        const float panNorm = std::sqrt (2.0f) / std::sqrt ((float) k);
        setup.panL = std::cos (angle) * panNorm;
        setup.panR = std::sin (angle) * panNorm;
    }

    const float bow = params[Row::bow];
    // A line that rings long builds up more level under a steady bow, so the bow is cut as the
    // gain nears 1: a baseGain of 0.99 gives 0.3.
    const float bowScale = std::clamp ((1.0f - setups[0].baseGain) * 30.0f, 0.002f, 1.0f);
    const float bowLevel = gate ? bowScale * bow : 0.0f;
    const float lock = bowLevel > 0.0f ? bowLevel / (strikeLevel + bowLevel + 1.0e-6f) : 0.0f;

    const float f0 = overtonePitch (params, shape, note, keyFreq, voice.velocity, lock);
    const float morphTime = params[Row::morphTime];
    const float morphRamp = morphTime > 0.0f ? std::min (tMs / morphTime, 1.0f) : 1.0f;
    const float morph = std::clamp (voice.velocity * params[Row::velMorph] + params[Row::morph] * morphRamp, 0.0f, 1.0f);

    const int count = buildPartials (params, shape, voice.partialAmp, voice.partialFreq, f0, morph, sr);
    for (int n = 0; n < count; ++n)
    {
        const double theta = (double) voice.partialFreq[n] * 2.0 * 3.14159265358979323846 / (double) sr;
        voice.oscCos[n] = std::cos (theta);
        voice.oscSin[n] = std::sin (theta);
        // One Newton step toward unit length undoes rounding drift: a squared length of 1.0002
        // gives 0.9999. Only the rotation is replaced above, so the phase runs on when the pitch
        // changes.
        const double r = 1.5 - (voice.oscRe[n] * voice.oscRe[n] + voice.oscIm[n] * voice.oscIm[n]) * 0.5;
        voice.oscRe[n] *= r;
        voice.oscIm[n] *= r;
    }

    // The stage test catches a strike whose level is still near zero. When this is false the
    // oscillators, noise and dethump filters stand still and the lines ring on without input.
    const bool exciting = voice.strikeEnv.stage == 1 || strikeLevel > 1.0e-5f || (gate && bow > 0.001f);

    // Modulation adds up in octaves: a keyTrack of 1 doubles the cutoff at note 72. The upper
    // limit of 0.45 sr keeps the tan below away from its pole at half the sample rate.
    const float fc = std::clamp (params[Row::cutoff]
                                     * std::exp2 ((voice.velocity - 1.0f) * params[Row::velAmt]
                                                  + curveValue (shape.curveF, keyToCurveX (note)) * params[Row::filterCurveDepth]
                                                  + (float) (note - 60) * params[Row::keyTrack] / 12.0f
                                                  + modLevel * params[Row::envAmt]),
                                 30.0f, 0.45f * sr);
    const float g = std::tan (pi * fc / sr);
    const float kq = 2.0f - 2.0f * params[Row::res];
    const float a1 = 1.0f / (1.0f + g * (g + kq));
    const float a2 = g * a1;
    const float a3 = g * a2;

    const float velocity = voice.velocity;
    const float partialLevel = (1.0f - params[Row::velLevel] + params[Row::velLevel] * velocity) * params[Row::otLevel];
    const float dethumpCoef = 1.0f / (1.0f + twoPi * params[Row::dethump] / sr);
    const float outGain = (1.0f - params[Row::volVel] + params[Row::volVel] * velocity) * params[Row::level] * 0.8f;
    const float coupleAmount = 0.5f * params[Row::couple];
    const bool coupling = coupleAmount > 0.0f && k > 1;
    const float noise = params[Row::noise];
    const float swirl = params[Row::swirl];
    for (int l = 0; l < k; ++l)
    {
        LineSetup& setup = setups[l];
        // Long-ringing lines take in less from the side paths: a baseGain of 0.99 scales coupling
        // by 0.08 and swirl by 0.1.
        setup.coupleGain = coupleAmount * std::min (8.0f * (1.0f - setup.baseGain), 1.0f);
        setup.swirlGain = std::min (10.0f * (1.0f - setup.baseGain), 1.0f) * swirl;
        if (! gate && (setup.coupleGain > 0.0f || setup.swirlGain > 0.0f))
            limitSideFeedback (setup, releasedLimit);
    }
    const float direct = params[Row::direct];

    float* const dethump = voice.dethumpState;
    float* const pink = voice.pink;

    for (int i = 0; i < len; ++i)
    {
        const float strike = stepEnvelope (voice.strikeEnv);
        // Stepped for its amp alone, which the next sub-block reads as modLevel.
        stepEnvelope (voice.modEnv);
        const float vol = stepEnvelope (voice.volumeEnv);

        float e = 0.0f;
        if (exciting)
        {
            double sum = 0.0;
            for (int n = 0; n < count; ++n)
            {
                const double re = voice.oscRe[n];
                const double im = voice.oscIm[n];
                const double c = voice.oscCos[n];
                const double sn = voice.oscSin[n];
                voice.oscRe[n] = re * c - im * sn;
                voice.oscIm[n] = im * c + re * sn;
                sum += (double) voice.partialAmp[n] * voice.oscIm[n];
            }
            const float partialSum = (float) sum;

            const float wn = 2.0f * nextRandom (rngState) - 1.0f;
            pink[0] = 0.99765f * pink[0] + 0.0990460f * wn;
            pink[1] = 0.963f * pink[1] + 0.2965164f * wn;
            pink[2] = 0.57f * pink[2] + 1.0526913f * wn;
            const float breath = pink[0] + pink[1] + pink[2] + 0.1848f * wn;

            const float x = (strike + bowLevel) * (partialSum * partialLevel + 0.2f * noise * breath);
            // Two one-pole high-passes in series; slots 1 and 3 hold each stage's previous input,
            // so they are updated only after use.
            dethump[0] = (dethump[0] + x - dethump[1]) * dethumpCoef;
            dethump[1] = x;
            dethump[2] = (dethump[2] + dethump[0] - dethump[3]) * dethumpCoef;
            dethump[3] = dethump[0];
            e = dethump[2];
        }

        // Every read of this sample lies at least three samples behind the lines' write positions, so
        // the lines are read first, then shaped, then written: the same sums in an order that lets the
        // three saturators overlap.
        float shapedIn[maxLines], swirlIn[maxLines], mixIn[maxLines];
        const float fi = (float) i;
        for (int l = 0; l < k; ++l)
        {
            DelayLine& line = voice.delayLines[l];
            const LineSetup& setup = setups[l];
            const float* const buffer = line.buffer.data();

            float delays[4], taps[4];
            for (int j = 0; j < 4; ++j)
                delays[j] = setup.tapStart[j] + fi * setup.tapIncrement[j];
            readFourTaps (buffer, line.writePos, delays, taps);

            // Loss low-pass, then DC blocker. The loop length and gain above are corrected for
            // exactly these two filters, so a change here needs a matching one there to keep pitch
            // and decay.
            line.lossState = damp * line.lossState + (1.0f - damp) * taps[0];
            const float y = line.lossState - line.dcPrevIn + dcPole * line.dcOut;
            line.dcPrevIn = line.lossState;
            line.dcOut = y;

            float c = 0.0f;
            if (coupling)
            {
                // The other lines are read at this line's own tap-1 delay and averaged. Coupling
                // is set only for k above 1, so the division below is never by zero.
                for (int u = 0; u < k; ++u)
                    if (u != l)
                        c += readTap (voice.delayLines[u].buffer.data(), voice.delayLines[u].writePos, delays[0]);
                c /= (float) (k - 1);
            }
            shapedIn[l] = y + setup.coupleGain * c;
            swirlIn[l] = swirl > 0.0f ? setup.swirlGain * (taps[1] + taps[2] + taps[3]) / 3.0f : 0.0f;
            mixIn[l] = 0.25f * (taps[0] + taps[1] + taps[2] + taps[3]);
        }

        float shaped[maxLines];
        for (int l = 0; l < k; ++l)
        {
            DelayLine& line = voice.delayLines[l];
            const double vd = (double) shapedIn[l];
            const double integral = saturatorIntegral (vd, drive, bite, tb, satNorm);
            double a;
            // Averages the curve's deviation from a straight line over the step between two
            // inputs, which reduces aliasing. Adding vd back afterwards spares the linear part the
            // half-sample lag of averaging. For tiny steps the quotient would lose its precision,
            // so the midpoint value is used.
            if (std::abs (vd - line.satPrevIn) > 1.0e-4)
            {
                a = (integral - line.satPrevF) / (vd - line.satPrevIn);
            }
            else
            {
                const double vm = 0.5 * (vd + line.satPrevIn);
                a = (std::tanh (drive * vm + bite) - tb) * satNorm - vm;
            }
            line.satPrevIn = vd;
            line.satPrevF = integral;
            shaped[l] = (float) (a + vd);
        }

        float sumL = 0.0f;
        float sumR = 0.0f;
        for (int l = 0; l < k; ++l)
        {
            DelayLine& line = voice.delayLines[l];
            const LineSetup& setup = setups[l];
            // Swirl and excitation join after the saturator and loop gain, while coupling has
            // passed through both, as limitSideFeedback assumes.
            line.buffer[(size_t) (line.writePos & lineMask)] = shaped[l] * setup.loopGain + swirlIn[l] + e;
            ++line.writePos;
            sumL += mixIn[l] * setup.panL;
            sumR += mixIn[l] * setup.panR;
        }

        const float dr = e * direct;
        const float x[2] = { sumL + dr, sumR + dr };
        float low[2];
        for (int side = 0; side < 2; ++side)
        {
            const float y = x[side] - voice.outDcIn[side] + 0.9995f * voice.outDcOut[side];
            voice.outDcIn[side] = x[side];
            voice.outDcOut[side] = y;

            const float ic1 = voice.svfIc1[side];
            const float ic2 = voice.svfIc2[side];
            const float d = y - ic2;
            const float band = a1 * ic1 + a2 * d;
            low[side] = ic2 + a2 * ic1 + a3 * d;
            voice.svfIc1[side] = 2.0f * band - ic1;
            voice.svfIc2[side] = 2.0f * low[side] - ic2;
        }

        // Adds to the buffers, so voices can share them; their starting contents are up to the
        // caller.
        outL[i] += vol * outGain * low[0];
        outR[i] += vol * outGain * low[1];
    }

    for (int l = 0; l < k; ++l)
    {
        DelayLine& line = voice.delayLines[l];
        line.primed = true;
        // Folds the position long before int32_t overflows: 2^30 samples last about 6.2 hours at
        // 48 kHz. The ring slot has to stay the same or the delays would jump.
        if (line.writePos > (1 << 30))
            line.writePos = (line.writePos & lineMask) | lineLength;
    }
    for (int l = k; l < maxLines; ++l)
        if (voice.delayLines[l].primed)
            clearDelayLine (voice.delayLines[l]);

    // The volume envelope alone ends the voice, even if its lines still ring; testing after the
    // loop lets this last sub-block be heard.
    if (voice.volumeEnv.stage == 0)
        voice.active = false;
}

} // namespace Lro
