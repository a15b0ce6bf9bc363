// The kernels compiled for one instruction set: the shared bodies with this file's target.
#include "engine/simd/KernelPrelude.h"

#if defined(__clang__)
#pragma clang attribute push (__attribute__ ((target ("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target ("sse2")
#endif

namespace Lro::sse2
{
#define LRO_SIMD_BYTES 16
#define LRO_SIMD_LEVEL 1
#include "engine/simd/KernelBodies.inl"
#undef LRO_SIMD_LEVEL
#undef LRO_SIMD_BYTES
} // namespace Lro::sse2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace Lro
{
constexpr Kernels sse2Kernels = sse2::table();
}
