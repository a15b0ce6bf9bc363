/*
 * Decides which table of kernel functions the engine runs and hands it out through one atomic
 * pointer. The processor check and the choice based on it are each made once and cached in a
 * function-local static. The pointer starts at the chosen level's table on first use, and
 * kernels() loads it on each call, so a switch by useSimdLevel shows at the next call.
 */
#include "engine/simd/Kernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Lro
{

namespace
{
int rank (SimdLevel level) { return (int) level; }

SimdLevel levelNamed (const char* name, SimdLevel fallback)
{
    if (name == nullptr)
        return fallback;
    for (SimdLevel level : allSimdLevels)
        if (std::strcmp (name, simdLevelName (level)) == 0)
            return level;
    return fallback;
}

std::atomic<const Kernels*>& activeTable()
{
    static std::atomic<const Kernels*> table { &kernelsFor (startupSimdLevel()) };
    return table;
}
} // namespace

SimdLevel supportedSimdLevel()
{
    // GCC's checks include the operating system's support for the wider registers (XGETBV).
    static const SimdLevel supported = [] {
        __builtin_cpu_init();
        // Each set asks for every extension its kernels are compiled with, so a processor with
        // AVX2 but no FMA gets sse2.
        if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl")
            && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return SimdLevel::avx512;
        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return SimdLevel::avx2;
        return SimdLevel::sse2;
    }();
    return supported;
}

SimdLevel startupSimdLevel()
{
    static const SimdLevel chosen = [] {
        // An unset variable arrives as null and, like an unknown name, falls back to the supported
        // level.
        const SimdLevel wanted = levelNamed (std::getenv ("LIRONDO4_SIMD"), supportedSimdLevel());
        return rank (wanted) <= rank (supportedSimdLevel()) ? wanted : supportedSimdLevel();
    }();
    return chosen;
}

const Kernels& kernels()
{
    // Relaxed order is enough: the tables are constants, so no other data has to become visible
    // with the pointer.
    return *activeTable().load (std::memory_order_relaxed);
}

const Kernels& kernelsFor (SimdLevel level)
{
    switch (level)
    {
        case SimdLevel::avx512: return avx512Kernels;
        case SimdLevel::avx2: return avx2Kernels;
        default: return sse2Kernels;
    }
}

SimdLevel activeSimdLevel()
{
    const Kernels* table = activeTable().load (std::memory_order_relaxed);
    return table == &avx512Kernels ? SimdLevel::avx512 : table == &avx2Kernels ? SimdLevel::avx2 : SimdLevel::sse2;
}

bool useSimdLevel (SimdLevel level)
{
    if (rank (level) > rank (supportedSimdLevel()))
        return false;
    activeTable().store (&kernelsFor (level), std::memory_order_relaxed);
    return true;
}

const char* simdLevelName (SimdLevel level)
{
    switch (level)
    {
        case SimdLevel::avx512: return "avx512";
        case SimdLevel::avx2: return "avx2";
        default: return "sse2";
    }
}

} // namespace Lro
