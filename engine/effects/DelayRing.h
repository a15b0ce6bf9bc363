#pragma once

#include <cstdint>

namespace Lro
{

// The smallest power of two that holds `wanted` samples (1 for 1 or less), so ring indices fold with a mask.
inline uint32_t ringSizeFor (int wanted)
{
    uint32_t size = 1;
    while ((int64_t) size < wanted)
        size <<= 1;
    return size;
}

// Linear interpolation `delay` samples behind the slot `newest` of a power-of-two ring. The integer part
// is subtracted in unsigned arithmetic, so the counting index keeps full precision however long it runs.
template <typename Delay>
inline float readRingLinear (const float* ring, uint32_t mask, uint32_t newest, Delay delay)
{
    const auto whole = (uint32_t) delay;
    const auto frac = (float) (delay - (Delay) whole);
    const uint32_t q = newest - whole;
    return (1.0f - frac) * ring[q & mask] + frac * ring[(q - 1u) & mask];
}

} // namespace Lro
