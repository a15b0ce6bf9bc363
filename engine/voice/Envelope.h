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

// Steps the envelope `len` times, out[i] the level after step i: stepEnvelope, with each stage's
// recursion in a loop of its own.
inline void runEnvelope (Envelope& env, float* out, int len)
{
    int i = 0;
    while (i < len)
    {
        switch (env.stage)
        {
            case 2:
            {
                float amp = env.amp;
                const float sustain = env.sustain, coef = env.decayCoef;
                for (; i < len; ++i)
                {
                    amp = (amp - sustain) * coef + sustain;
                    out[i] = amp;
                }
                env.amp = amp;
                break;
            }
            case 3:
            {
                float amp = env.amp;
                const float coef = env.releaseCoef;
                for (; i < len && env.stage == 3; ++i)
                {
                    amp *= coef;
                    if (amp < 1.0e-5f)
                    {
                        amp = 0.0f;
                        env.stage = 0;
                    }
                    out[i] = amp;
                }
                env.amp = amp;
                break;
            }
            case 1:
                out[i++] = stepEnvelope (env);
                break;
            default:
                for (; i < len; ++i)
                    out[i] = env.amp;
                break;
        }
    }
}

} // namespace Lro
