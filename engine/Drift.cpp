/*
 * Makes a random wander: the value glides towards a target that is redrawn whenever the countdown
 * runs out.
 */
#include "engine/Random.h"
#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

float stepDrift (DriftGenerator& drift, float dt, float rate, uint32_t& rngState)
{
    drift.timer -= dt;
    if (drift.timer <= 0.0f)
    {
        drift.target = 2.0f * nextRandom (rngState) - 1.0f;
        // The floor keeps the division finite when rate is zero.
        drift.timer = (0.4f + 1.2f * nextRandom (rngState)) / std::max (0.01f, rate);
    }
    // The exponential step cannot overshoot the target, however long dt is; at rate zero the value
    // stands still.
    drift.value += (drift.target - drift.value) * (1.0f - std::exp (-dt * rate * 2.5f));
    return drift.value;
}

} // namespace Lro
