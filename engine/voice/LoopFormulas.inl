// The per-sample formulas of a voice's loop, written once for the scalar paths and for the kernels'
// lanes (T is float or a vector of floats). Included inside the namespace of its user, so that each
// kernel's copy is compiled for that kernel's instruction set.

// 4-point Catmull-Rom interpolation of the samples one before, at, one after and two after the read,
// t (0..1) past the second.
template <typename T>
[[gnu::always_inline]] inline T catmullRom (T x0, T x1, T x2, T x3, T t)
{
    return ((x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3 + (1.5f * (x1 - x2) + 0.5f * (x3 - x0)) * t) * t + 0.5f * (x2 - x0)) * t
           + x1;
}
