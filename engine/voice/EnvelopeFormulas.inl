// The envelopes' per-sample steps, written once for the scalar step and for the kernels' lanes (T is
// float or a vector of floats). Included inside the namespace of its user, so that each kernel's copy is
// compiled for that kernel's instruction set.

// The attack is attackStep * attackInc, not a running sum, so that even a 20-second attack at 192 kHz
// ends on its own sample; it ends at this level.
constexpr float envelopeAttackEnd = 1.0f;
// The release ends below this level.
constexpr float envelopeReleaseFloor = 1.0e-5f;

template <typename T, typename C>
[[gnu::always_inline]] inline T envelopeAttack (T step, C attackInc)
{
    return step * attackInc;
}

// Decay and release shrink their distance to the target by their coefficient per sample.
template <typename T, typename C>
[[gnu::always_inline]] inline T envelopeDecay (T amp, C sustain, C decayCoef)
{
    return (amp - sustain) * decayCoef + sustain;
}

template <typename T, typename C>
[[gnu::always_inline]] inline T envelopeRelease (T amp, C releaseCoef)
{
    return amp * releaseCoef;
}
