#pragma once

#include <array>
#include <cstring>

namespace Lro
{

// A value kept with the exact inputs it was computed from (compared bit for bit) and computed again
// whenever one of them differs.
template <int n, typename Value>
struct Memo
{
    bool valid = false;
    float inputs[n] {};
    Value value {};

    template <typename Compute>
    const Value& get (const std::array<float, n>& now, Compute compute)
    {
        if (! valid || std::memcmp (inputs, now.data(), sizeof inputs) != 0)
        {
            std::memcpy (inputs, now.data(), sizeof inputs);
            value = compute();
            valid = true;
        }
        return value;
    }
};

} // namespace Lro
