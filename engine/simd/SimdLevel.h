#pragma once

namespace Lro
{

// The instruction sets the engine's kernels are built for. The baseline of the x86-64 build is SSE2;
// AVX2 (with FMA) and AVX-512 (F, BW, VL) kernels are compiled beside it and one set is chosen once,
// when the engine is first used.
enum class SimdLevel
{
    sse2,
    avx2,
    avx512
};

constexpr SimdLevel allSimdLevels[] = { SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512 };

// The best level this processor and its operating system support.
SimdLevel supportedSimdLevel();

// The level chosen at start-up: the supported one, or a lower one named by the environment variable
// LIRONDO4_SIMD ("sse2", "avx2" or "avx512"). A level the processor lacks is never chosen.
SimdLevel startupSimdLevel();

// The level whose kernels run now.
SimdLevel activeSimdLevel();

// Switches the kernels (for tests and measurements); returns false and changes nothing if the
// processor cannot run that level. Not for use while another thread renders.
bool useSimdLevel (SimdLevel level);

const char* simdLevelName (SimdLevel level);

} // namespace Lro
