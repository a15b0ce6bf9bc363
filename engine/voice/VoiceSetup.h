#pragma once

#include "engine/simd/Kernels.h"
#include "engine/voice/Voice.h"

// The per-sub-block set-up of the voices that render together: pitch, the lines' tuning, loop gains and
// taps, partials, filter and levels. The per-sample stages (VoiceRender.cpp) read it and then drop it.

namespace Lro
{

// Working values of one used line for one sub-block.
struct LineSetup
{
    float loopGain;
    float baseGain;
    float tapStart[4];
    float tapIncrement[4];
    float panL;
    float panR;
    float coupleGain; // coupling amount, less for lines that ring long
    float swirlGain;
    float loopLen;    // tap-1 delay at the end of the sub-block
    float longestTap; // longest of taps 2..4 across the sub-block
    float tapDrift[3]; // drift of taps 2..4, drawn with the line's pitch drift
};

// Everything the per-sample stages need of one voice's sub-block.
struct VoiceSetup
{
    int len;
    int lines;
    LineSetup line[maxLines];
    float damp, dcPole;
    SaturatorShape saturator;
    bool exciting;
    int partialCount;
    float bowLevel, partialLevel, noise, dethumpCoef;
    bool coupling;
    float swirl;
    float direct;
    float a1, a2, a3; // output filter
    float outGain;
    // The breath's white noise, 2 nextRandom - 1 per sample, drawn in the set-up so that the engine's one
    // random sequence keeps its order: each voice's drifts, then its breath, voice after voice.
    float whiteNoise[subBlockLength];

    // Kept between the set-up's stages.
    float tMs, cents, keyFreq, modLevel, strikeLevel;
    bool gate;
};

// What every voice of a sub-block shares.
struct SubBlock
{
    const float* params;
    const ShapeData* shape;
    int len; // 1..32
    float sinA, sinB; // the shape LFOs
    float modWheel;
    float bendCents;
};

// What the lines' tuning (Kernels::tuneLines) shares, from the parameters and the sample rate; a memo,
// if given, keeps what depends on the slower ones.
LineTuningShared lineTuningShared (const float* params, float sampleRate, SetupMemo* memo);

// Sets up `count` voices for one sub-block, in voice order as far as the random draws go; the lines of
// all of them are tuned together.
void setUpVoices (Voice* const* voices, int count, const SubBlock& block, uint32_t& rngState, VoiceSetup* setups);

} // namespace Lro
