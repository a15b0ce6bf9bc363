#pragma once

#include "engine/voice/Voice.h"

namespace Lro
{

// Sets the rate fields: a linear attack over attackMs, and decay and release that shrink their distance
// to about 1 % (e^-4.6) in their times.
void setEnvelopeRates (Envelope& env, float attackMs, float decayMs, float releaseMs, float sustain,
                       float sampleRate);

// Advances the envelope by one sample and returns its new level.
inline float stepEnvelope (Envelope& env)
{
    switch (env.stage)
    {
        case 1:
            env.amp = (float) ++env.attackStep * env.attackInc;
            if (env.amp >= 1.0f)
            {
                env.amp = 1.0f;
                env.stage = 2;
            }
            break;
        case 2:
            env.amp = (env.amp - env.sustain) * env.decayCoef + env.sustain;
            break;
        case 3:
            env.amp *= env.releaseCoef;
            if (env.amp < 1.0e-5f)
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
