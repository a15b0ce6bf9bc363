#pragma once

#include <cstdint>
#include <vector>

namespace Lro
{

// Stereo chorus: three modulated taps per side read from one mono ring, low-passed at 3 kHz.
struct ChorusState
{
    std::vector<float> ring;
    uint32_t writePos = 0; // counts up and wraps; masked at every use
    uint32_t mask = 0;
    float sampleRate = 48000.0f;
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float lowpassCoef = 0.0f;
    float lowpass[4] {};
};

void prepareChorus (ChorusState& chorus, float sampleRate);
void processChorus (ChorusState& chorus, float* left, float* right, int n, float mix, float depthMs, float rateHz);

} // namespace Lro
