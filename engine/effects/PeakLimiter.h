#pragma once

#include <cstdint>
#include <vector>

namespace Lro
{

// Look-ahead peak limiter: delays the signal by `length` samples, rides a gain that keeps peaks at
// 0.891 and hard-clips whatever is left outside -1..1. Its length is the processor's latency.
struct PeakLimiter
{
    std::vector<float> delayL;
    std::vector<float> delayR;
    std::vector<float> peaks;
    int32_t length = 0;
    int32_t pos = 0;
    float gain = 1.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    // The largest of `peaks` kept as it slides: the newer entries in falling order, each with its age, so
    // the maximum is the oldest kept entry (a ring of `length` slots from windowFront).
    std::vector<float> windowPeak;
    std::vector<int64_t> windowTime;
    int32_t windowFront = 0;
    int32_t windowCount = 0;
    int64_t time = 0;
};

int limiterLengthFor (double sampleRate);
void prepareLimiter (PeakLimiter& limiter, double sampleRate);
void processLimiter (PeakLimiter& limiter, float* left, float* right, int n);

} // namespace Lro
