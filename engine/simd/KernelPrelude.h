#pragma once

// What the kernel bodies need, included before any target is switched on, so that the standard
// headers keep the baseline target.
#include "engine/simd/Kernels.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <immintrin.h>

// Vectors pass only between inlined functions here, so the calling convention for them never matters.
#if ! defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
