// The per-sample formulas of a voice's loop, written once for the scalar paths and for the kernels'
// lanes (T is float, double or a vector of them). Included inside the namespace of its user, so that
// each kernel's copy is compiled for that kernel's instruction set.

// 4-point Catmull-Rom interpolation of the samples one before, at, one after and two after the read,
// t (0..1) past the second.
template <typename T>
[[gnu::always_inline]] inline T catmullRom (T x0, T x1, T x2, T x3, T t)
{
    return ((x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3 + (1.5f * (x1 - x2) + 0.5f * (x3 - x0)) * t) * t + 0.5f * (x2 - x0)) * t
           + x1;
}

// The loop's one-pole loss filter and its DC blocker, one sample.
[[gnu::always_inline]] inline float lossAndDcStep (float& lossState, float& dcPrevIn, float& dcOut, float tap, float damp,
                                                   float dcPole)
{
    lossState = damp * lossState + (1.0f - damp) * tap;
    const float y = lossState - dcPrevIn + dcPole * dcOut;
    dcPrevIn = lossState;
    dcOut = y;
    return y;
}

// The saturator's antiderivative at v, given logCosh = log cosh(drive v + bite): the integral of
// (tanh(drive v + bite) - tb) satNorm - v.
template <typename T>
[[gnu::always_inline]] inline T saturatorIntegral (T v, T logCosh, const SaturatorShape& s)
{
    return (logCosh * (1.0 / s.drive) - s.tb * v) * s.satNorm - 0.5 * v * v;
}

// The saturator's mean slope between the previous input and v, from the antiderivative.
template <typename T>
[[gnu::always_inline]] inline T saturatorQuotient (T integral, T prevIntegral, T v, T prevIn)
{
    return (integral - prevIntegral) / (v - prevIn);
}

// The same where the inputs are too close for the quotient: the curve at their midpoint vm, given
// tanhAt = tanh(drive vm + bite).
template <typename T>
[[gnu::always_inline]] inline T saturatorMidpoint (T tanhAt, T vm, const SaturatorShape& s)
{
    return (tanhAt - s.tb) * s.satNorm - vm;
}

// Inputs closer than this use the midpoint.
constexpr double saturatorMinStep = 1.0e-4;

template <typename T>
[[gnu::always_inline]] inline T swirlFeed (float swirlGain, T tap2, T tap3, T tap4)
{
    return swirlGain * (tap2 + tap3 + tap4) / 3.0f;
}

template <typename T>
[[gnu::always_inline]] inline T tapMix (T tap1, T tap2, T tap3, T tap4)
{
    return 0.25f * (tap1 + tap2 + tap3 + tap4);
}

// What a loop writes: the shaped sample times the loop gain, then swirl and excitation.
template <typename T>
[[gnu::always_inline]] inline T loopWrite (T shaped, float loopGain, T swirl, T excitation)
{
    return shaped * loopGain + swirl + excitation;
}
