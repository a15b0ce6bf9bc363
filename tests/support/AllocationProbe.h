#pragma once

#include <cstddef>

// Counts heap allocations made by the calling thread while a probe is alive. The test binary replaces
// malloc and operator new, so allocations made deep inside JUCE or the C++ library count too.
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();
    std::size_t count() const;

    AllocationProbe (const AllocationProbe&) = delete;
    AllocationProbe& operator= (const AllocationProbe&) = delete;
};
