#pragma once

#include "engine/voice/Voice.h"

namespace Lro
{

// Sets the rate fields: a linear attack over attackMs, and decay and release that shrink their distance
// to about 1 % (e^-4.6) in their times.
void setEnvelopeRates (Envelope& env, float attackMs, float decayMs, float releaseMs, float sustain,
                       float sampleRate);

#include "engine/voice/EnvelopeFormulas.inl"

// Advances the envelope by one sample and returns its new level. (The voices step theirs in lanes, with
// the same formulas: Kernels::envelopes.)
inline float stepEnvelope (Envelope& env)
{
    switch (env.stage)
    {
        case 1:
            env.amp = envelopeAttack ((float) ++env.attackStep, env.attackInc);
            if (env.amp >= envelopeAttackEnd)
            {
                env.amp = envelopeAttackEnd;
                env.stage = 2;
            }
            break;
        case 2:
            env.amp = envelopeDecay (env.amp, env.sustain, env.decayCoef);
            break;
        case 3:
            env.amp = envelopeRelease (env.amp, env.releaseCoef);
            if (env.amp < envelopeReleaseFloor)
            {
                env.amp = 0.0f;
                env.stage = 0;
            }
            break;
        default:
            break;
    }
    return env.amp;
}

} // namespace Lro
