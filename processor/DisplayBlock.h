#pragma once

#include <cstdint>

namespace Lro
{

constexpr int displayMaxSamples = 4096;

// What the audio thread publishes about the newest sounding voice for the editor's screen.
struct DisplayBlock
{
    int32_t note = -1;       // -1 when no voice was sounding at the last refresh
    int32_t lineCount = 0;   // 1..3; 0 when no voice was sounding
    int32_t sampleCount = 0; // 256..4096
    float period = 0.0f;     // samples per cycle of the note's equal-tempered pitch
    float envLevel = 0.0f;
    float lineWaves[3][displayMaxSamples] {};
};

} // namespace Lro
