#pragma once

#include <cstdint>

namespace Lro
{

// The engine's one generator, xorshift32: its sequence runs on across notes and voices, so renders from
// the same start are repeatable. Returns a float in [0, 1).
inline float nextRandom (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (state >> 8) * (1.0f / 16777216.0f);
}

} // namespace Lro
