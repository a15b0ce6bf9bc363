// The kernels compiled for one instruction set: the shared bodies with this file's target.
#include "engine/simd/KernelPrelude.h"

#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("avx512f,avx512bw,avx512vl,avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target ("avx512f,avx512bw,avx512vl,avx2,fma")
#endif

namespace Lro::avx512
{
#define LRO_SIMD_BYTES 64
#define LRO_SIMD_LEVEL 3
#include "engine/simd/KernelBodies.inl"
#undef LRO_SIMD_LEVEL
#undef LRO_SIMD_BYTES
} // namespace Lro::avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace Lro
{
constexpr Kernels avx512Kernels = avx512::table();
}
