#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EffectTest
{

struct Stereo
{
    std::vector<float> left, right;
    explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    int size() const { return (int) left.size(); }
};

// Full-scale white noise from a 32-bit xorshift, a different half of each draw on each side.
inline Stereo noise (int n, uint32_t seed)
{
    Stereo s (n);
    for (int i = 0; i < n; ++i)
    {
        seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
        s.left[(size_t) i] = (float) (seed & 0xffff) / 32768.0f - 1.0f;
        s.right[(size_t) i] = (float) (seed >> 16) / 32768.0f - 1.0f;
    }
    return s;
}

} // namespace EffectTest
