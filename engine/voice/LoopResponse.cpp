#include "engine/voice/LoopResponse.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

LoopAngle makeLoopAngle (float w)
{
    return { w, std::cos (w), std::sin (w), std::cos (2.0f * w), std::sin (2.0f * w), std::sin (0.5f * w) };
}

float lossPhase (float damp, const LoopAngle& angle)
{
    return std::atan2 (damp * angle.sinW, 1.0f - damp * angle.cosW);
}

float lossMagnitude (float damp, const LoopAngle& angle)
{
    return (1.0f - damp) / std::sqrt (1.0f - 2.0f * damp * angle.cosW + damp * damp);
}

float dcBlockerPhaseLead (float pole, const LoopAngle& angle)
{
    // arg of (1 - e^-jw)(1 - pole e^jw), written without cancellation near w = 0.
    const float half = angle.sinHalfW;
    return std::atan2 ((1.0f - pole) * angle.sinW, (1.0f + pole) * 2.0f * half * half);
}

float interpolatorDelayError (float t, const LoopAngle& angle)
{
    // Weights of the samples one before, at, one after and two after the read's integer position.
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float c0 = -0.5f * t + t2 - 0.5f * t3;
    const float c1 = 1.0f - 2.5f * t2 + 1.5f * t3;
    const float c2 = 0.5f * t + 2.0f * t2 - 1.5f * t3;
    const float c3 = -0.5f * t2 + 0.5f * t3;
    const float re = c1 + (c0 + c2) * angle.cosW + c3 * angle.cos2W;
    const float im = (c2 - c0) * angle.sinW + c3 * angle.sin2W;
    return t - std::atan2 (im, re) / angle.w;
}

float tunedLoopLength (float period, float filterLag, const LoopAngle& angle)
{
    const float untuned = period - filterLag / angle.w;
    float length = untuned;
    // Two fixed-point steps: the read's error changes little with the length's own fraction.
    for (int step = 0; step < 2; ++step)
    {
        const float fraction = length - std::floor (length);
        const float t = fraction > 0.0f ? 1.0f - fraction : 0.0f;
        length = untuned - interpolatorDelayError (t, angle);
    }
    return length;
}

float peakLoopMagnitude (float damp, float pole, float radius)
{
    // On z = radius e^jw, with c = cos w, the squared product is (A - Bc) / ((C - Dc)(E - Fc)): it peaks at
    // w = 0, at Nyquist or where BDF c^2 - 2ADF c + A(DE + CF) - BCE = 0. Double precision: the terms are
    // close to 1 and differ by parts in 10^5.
    const double r = 1.0 / (double) radius;
    const double d = (double) damp * r;
    const double p = (double) pole * r;
    const double A = 1.0 + r * r, B = 2.0 * r;
    const double C = 1.0 + d * d, D = 2.0 * d;
    const double E = 1.0 + p * p, F = 2.0 * p;
    const double gain = (1.0 - (double) damp) * (1.0 - (double) damp);

    auto squared = [&] (double c) { return gain * (A - B * c) / ((C - D * c) * (E - F * c)); };
    double best = std::max (squared (1.0), squared (-1.0));

    const double qa = B * D * F, qb = -2.0 * A * D * F, qc = A * (D * E + C * F) - B * C * E;
    if (std::abs (qa) > 1.0e-300)
    {
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc >= 0.0)
        {
            const double root = std::sqrt (disc);
            for (double c : { (-qb + root) / (2.0 * qa), (-qb - root) / (2.0 * qa) })
                if (c > -1.0 && c < 1.0)
                    best = std::max (best, squared (c));
        }
    }
    return (float) std::sqrt (best);
}

LoopLimit makeLoopLimit (float damp, float pole, float decaySeconds, float sampleRate)
{
    const float radius = std::pow (10.0f, -3.0f / (decaySeconds * sampleRate));
    return { radius, peakLoopMagnitude (damp, pole, radius) };
}

float limitLoopGain (float gain, float delay, const LoopLimit& limit)
{
    return std::min (gain, std::pow (limit.radius, delay) / limit.peak);
}

} // namespace Lro
