#pragma once

#include "engine/effects/PitchShifter.h"

#include <cstdint>
#include <vector>

namespace Lro
{

constexpr int reverbLines = 8;
constexpr int reverbLineSize = 32768;
constexpr uint32_t reverbLineMask = reverbLineSize - 1;
constexpr int reverbMaxLength = 32766;

// Eight-line feedback delay network with a Householder mix. Lines 2 and 5 pass through pitch shifters
// (up and down) in the feedback path, so the tail drifts further from its pitch at every trip.
struct ReverbState
{
    std::vector<float> delayLines[reverbLines];
    int32_t length[reverbLines] {};
    uint32_t writePos[reverbLines] {}; // folded into 0..32767 after each block
    float gain[reverbLines] {};
    float dampState[reverbLines] {};
    float sampleRate = 48000.0f;
    float dampCoef = 0.0f;
    float shiftCents = 0.0f;
    PitchShifter shifters[2]; // upward, downward
};

void prepareReverb (ReverbState& reverb, float sampleRate);
void configureReverb (ReverbState& reverb, float size, float damping, float tailShiftCents, float space);
void processReverb (ReverbState& reverb, float* left, float* right, int n, float space, float width);

} // namespace Lro
