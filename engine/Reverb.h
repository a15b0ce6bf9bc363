/*
 * Holds the reverb's state, with two pitch shifters inside it, and declares the functions that
 * work on it. In engine/Reverb.cpp prepareReverb only stores the sample rate, and the other two
 * change neither state nor audio.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace Lro
{

constexpr int reverbLines = 8;

struct PitchShifter
{
    std::vector<float> buffer;
    uint32_t writePos = 0; // counts up and wraps; masked at every use
    int32_t mask = 0;
    float sampleRate = 48000.0f;
    float phase = 0.0f;
    float window = 0.05f;
};

struct ReverbState
{
    // Empty until sized, so a new state holds no delay memory.
    std::vector<float> delayLines[reverbLines];
    int32_t length[reverbLines] {};
    int32_t writePos[reverbLines] {};
    float gain[reverbLines] {};
    float dampState[reverbLines] {};
    float sampleRate = 48000.0f;
    float dampCoef = 0.0f;
    float shiftCents = 0.0f;
    PitchShifter shifters[2];
};

void prepareReverb (ReverbState& reverb, float sampleRate);
void configureReverb (ReverbState& reverb, float size, float damping, float tailShiftCents, float space);
void processReverb (ReverbState& reverb, float* left, float* right, int n, float space, float width);

} // namespace Lro
