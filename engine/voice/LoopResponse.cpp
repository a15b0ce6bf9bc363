#include "engine/voice/LoopResponse.h"

#include "engine/simd/Kernels.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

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

LoopCircleCurve makeLoopCircleCurve (float damp, float pole, float decaySeconds, float sampleRate)
{
    // On z = radius e^jw: |1 - x/z|^2 = (1 - x/radius)^2 + 4 (x/radius) S, for the loss filter's
    // denominator (x = damp), the DC blocker's numerator (x = 1) and its denominator (x = pole). Double
    // precision: the terms near w = 0 differ by parts in 10^6.
    const double radiusLog2 = -3.0 * 3.32192809488736234787 / ((double) decaySeconds * (double) sampleRate);
    const double inverse = std::exp2 (-radiusLog2);
    const double d = (double) damp * inverse, p = (double) pole * inverse;
    const double k = (1.0 - (double) damp) * (1.0 - (double) damp);
    const double e0 = (1.0 - inverse) * (1.0 - inverse), e1 = 4.0 * inverse;
    const double n0 = (1.0 - d) * (1.0 - d), n1 = 4.0 * d;
    const double m0 = (1.0 - p) * (1.0 - p), m1 = 4.0 * p;
    auto curve = [&] (double s) { return k * (e0 + e1 * s) / ((n0 + n1 * s) * (m0 + m1 * s)); };

    // Where d/dS log of the curve is 0: e1 n1 m1 S^2 + 2 e0 n1 m1 S - (e1 n0 m0 - e0 (n1 m0 + m1 n0)) = 0,
    // one root above 0. Without damping the curve rises all the way to Nyquist.
    double peakS = 1.0;
    if (n1 > 0.0)
    {
        const double a = e1 * n1 * m1, b = e0 * n1 * m1, c = e1 * n0 * m0 - e0 * (n1 * m0 + m1 * n0);
        const double root = (-b + std::sqrt (std::max (0.0, b * b + a * c))) / a;
        peakS = std::clamp (root, 0.0, 1.0);
    }

    LoopCircleCurve result;
    result.k = (float) k;
    result.e0 = (float) e0;
    result.e1 = (float) e1;
    result.n0 = (float) n0;
    result.n1 = (float) n1;
    result.m0 = (float) m0;
    result.m1 = (float) m1;
    result.peakS = (float) peakS;
    result.peak = (float) std::max (curve (peakS), curve (1.0));
    result.nyquist = (float) curve (1.0);
    result.radiusLog2 = (float) radiusLog2;
    return result;
}

} // namespace Lro
