/*
 * Converts envelope times in milliseconds to per-sample rates.
 */
#include "engine/voice/Envelope.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

void setEnvelopeRates (Envelope& env, float attackMs, float decayMs, float releaseMs, float sustain,
                       float sampleRate)
{
    // Times under one sample count as one; 10 ms at 48 kHz gives a step of 1/480.
    env.attackInc = 1.0f / std::max (1.0f, attackMs / 1000.0f * sampleRate);
    env.decayCoef = std::exp (-4.6f / std::max (1.0f, decayMs / 1000.0f * sampleRate));
    env.releaseCoef = std::exp (-4.6f / std::max (1.0f, releaseMs / 1000.0f * sampleRate));
    env.sustain = sustain;
}

} // namespace Lro
