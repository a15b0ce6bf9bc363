// The kernels compiled for one instruction set: the shared bodies with this file's target.
#include "engine/simd/KernelPrelude.h"

#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target ("avx2,fma")
#endif

namespace Lro::avx2
{
#define LRO_SIMD_BYTES 32
#define LRO_SIMD_LEVEL 2
#include "engine/simd/KernelBodies.inl"
#undef LRO_SIMD_LEVEL
#undef LRO_SIMD_BYTES
} // namespace Lro::avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace Lro
{
constexpr Kernels avx2Kernels = avx2::table();
}
