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
    limiter.windowPeak.assign ((size_t) n, 0.0f);
    limiter.windowTime.assign ((size_t) n, 0);
    limiter.windowFront = 0;
    limiter.windowCount = 0;
    limiter.time = 0;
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
    float* const windowPeak = limiter.windowPeak.data();
    int64_t* const windowTime = limiter.windowTime.data();
    int32_t front = limiter.windowFront;
    int32_t count = limiter.windowCount;
    int64_t time = limiter.time;

    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i];
        const float inR = right[i];
        const float newest = std::max (std::abs (inL), std::abs (inR));
        peaks[pos] = newest;

        // The largest of the last `length` peaks: entries no larger than the newest can never be the
        // largest again, and the oldest entry leaves once it is `length` samples old.
        if (count > 0 && windowTime[front] <= time - length)
        {
            front = (front + 1) % length;
            --count;
        }
        while (count > 0 && windowPeak[(front + count - 1) % length] <= newest)
            --count;
        windowPeak[(front + count) % length] = newest;
        windowTime[(front + count) % length] = time;
        ++count;
        ++time;
        const float peak = windowPeak[front];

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
    limiter.windowFront = front;
    limiter.windowCount = count;
    limiter.time = time;
}

} // namespace Lro
