/*
 * Makes a randomly wandering value by easing towards a target that is redrawn whenever a timer
 * runs out.
 */
#include "engine/voice/Random.h"
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

float driftFollow (float dt, float rate)
{
    return 1.0f - std::exp (-dt * rate * 2.5f);
}

float stepDrift (DriftGenerator& drift, float dt, float rate, uint32_t& rngState)
{
    return stepDrift (drift, dt, rate, driftFollow (dt, rate), rngState);
}

float stepDrift (DriftGenerator& drift, float dt, float rate, float follow, uint32_t& rngState)
{
    drift.timer -= dt;
    if (drift.timer <= 0.0f)
    {
        drift.target = 2.0f * nextRandom (rngState) - 1.0f;
        // The floor keeps the interval finite at rate 0. The target is drawn first, so swapping
        // the draws changes the sequence.
        drift.timer = (0.4f + 1.2f * nextRandom (rngState)) / std::max (0.01f, rate);
    }
    drift.value += (drift.target - drift.value) * follow;
    return drift.value;
}

} // namespace Lro
