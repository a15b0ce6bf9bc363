#include "engine/effects/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace Lro
{

int limiterLengthFor (double sampleRate)
{
    return std::max (8, (int) std::lround (sampleRate * 0.0015));
}

void prepareLimiter (PeakLimiter& limiter, double sampleRate)
{
    const int n = limiterLengthFor (sampleRate);
    limiter.length = n;
    limiter.attackCoef = (float) (1.0 - std::exp (-1.0 / ((double) n / 5.0))); // closes all but e^-5 within n samples
    limiter.releaseCoef = (float) std::exp (-1.0 / (sampleRate * 0.12));       // 120 ms upward
    limiter.delayL.assign ((size_t) n, 0.0f);
    limiter.delayR.assign ((size_t) n, 0.0f);
    limiter.peaks.assign ((size_t) n, 0.0f);
    limiter.pos = 0;
    limiter.gain = 1.0f;
}

void processLimiter (PeakLimiter& limiter, float* left, float* right, int n)
{
    const int length = limiter.length;
    if (length <= 0)
        return;

    float* const delayL = limiter.delayL.data();
    float* const delayR = limiter.delayR.data();
    float* const peaks = limiter.peaks.data();
    int pos = limiter.pos;
    float gain = limiter.gain;

    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        peaks[pos] = std::max (std::abs (inL), std::abs (inR));

        float peak = peaks[0];
        for (int k = 1; k < length; ++k)
            peak = std::max (peak, peaks[k]);

        const float target = peak > 0.891f ? 0.891f / peak : 1.0f;
        if (gain > target)
            gain += (target - gain) * limiter.attackCoef;
        else
            gain = target + (gain - target) * limiter.releaseCoef;

        const float outL = delayL[pos];
        const float outR = delayR[pos];
        delayL[pos] = inL;
        delayR[pos] = inR;
        if (++pos == length)
            pos = 0;

        // Written as comparisons rather than std::clamp so that a NaN passes: the audition relies on it
        // to detect an unstable sound.
        auto clip = [] (float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); };
        left[i] = clip (outL * gain);
        right[i] = clip (outR * gain);
    }

    limiter.pos = pos;
    limiter.gain = gain;
}

} // namespace Lro
