#pragma once

#include "engine/simd/Kernels.h"
#include "engine/voice/LoopResponse.h"
#include "engine/voice/Memo.h"
#include "engine/voice/PartialBank.h"
#include "engine/sound/ShapeData.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Lro
{

constexpr int numVoices = 8;
constexpr int maxLines = 3;
constexpr int maxPartials = 32;
constexpr int lineLength = 32768;
constexpr int lineMask = lineLength - 1;
constexpr int subBlockLength = 32;

struct Envelope
{
    float amp = 0.0f;
    int32_t stage = 0; // 0 idle, 1 attack, 2 decay/sustain, 3 release
    float attackInc = 0.0f;
    float decayCoef = 0.0f;
    float releaseCoef = 0.0f;
    float sustain = 0.0f;
    // Samples since the attack began: the attack level is attackStep * attackInc, not a running sum,
    // so that even a 20-second attack at 192 kHz ends on its own sample.
    int32_t attackStep = 0;
};

// Slow random wander; never reset by a note-on, so a voice's drift runs on across notes.
struct DriftGenerator
{
    float value = 0.0f;
    float target = 0.0f;
    float timer = 0.0f;
};

struct DelayLine
{
    std::vector<float> buffer = std::vector<float> (lineLength, 0.0f);
    // Next write index. It counts up from 0 after a clear and, once the whole ring has been written,
    // folds back into lineLength..2 * lineLength - 1, so it also says how much of the ring holds sound.
    int32_t writePos = 0;
    // A clear zeroes only what a new note reads first; until the note's own writes reach it,
    // [writePos, staleEnd) may still hold an earlier note's sound, zeroed as the note's reads come near
    // (keepReadsClean). Beyond staleEnd the ring is zero or the note's own.
    int32_t staleEnd = 0;
    float lossState = 0.0f;
    float dcPrevIn = 0.0f;
    float dcOut = 0.0f;
    float detuneRand = 0.0f;
    double satPrevIn = 0.0;
    double satPrevF = 0.0;
    float tapDelay[4] {};
    float tapOffset[3] {};
    bool primed = false; // rendered since last cleared: its taps are valid and its buffer may hold sound
    DriftGenerator drifts[4] {};
};

// Pan gains of the used lines for one line count and width.
struct LinePans
{
    float left[maxLines] {};
    float right[maxLines] {};
};

// Set-up values of a voice that depend only on slowly changing inputs.
struct SetupMemo
{
    Memo<4, LoopCircleCurve> heldCircle; // damp, DC pole, decay time, sample rate
    Memo<3, LoopLimit> releasedLimit; // damp, DC pole, sample rate
    Memo<2, float> driftFollow;       // step, rate
    Memo<2, LinePans> pans;           // line count, line width
    PartialFactors partials;
};

struct Voice
{
    bool active = false;
    bool gate = false;
    int32_t note = -1;
    int32_t serial = 0;
    float velocity = 0.0f;
    Envelope volumeEnv;
    Envelope modEnv;
    Envelope strikeEnv;
    DelayLine delayLines[maxLines];
    float sampleRate = 48000.0f;
    float time = 0.0f;
    float vibratoPhase = 0.0f;
    float dethumpState[4] {};
    float pink[3] {};
    float outDcIn[2] {};
    float outDcOut[2] {};
    float svfIc1[2] {};
    float svfIc2[2] {};
    double oscRe[maxPartials] {};
    double oscIm[maxPartials] {};
    double oscCos[maxPartials] {};
    double oscSin[maxPartials] {};
    float partialAmp[maxPartials] {};
    float partialFreq[maxPartials] {};
    SetupMemo memo;
};

struct VoiceEngine
{
    Voice voices[numVoices];
    float sampleRate = 48000.0f;
    float lfoAPhase = 0.0f;
    float lfoBPhase = 0.0f;
    int32_t noteSerial = 0;
    uint32_t rngState = 0x9e3779b9u;
    std::atomic<float> modWheel { 0.0f }; // written by block processing
    std::atomic<float> bend { 0.0f };     // -1..1, written by block processing
    float bendCentsSmoothed = 0.0f;
};

void prepareVoices (VoiceEngine& engine, float sampleRate);
void silenceVoices (VoiceEngine& engine);
void noteOn (VoiceEngine& engine, const float* params, int note, float velocity);
void noteOff (VoiceEngine& engine, int note);
// Adds n samples of every sounding voice into left and right.
void renderVoices (VoiceEngine& engine, const float* params, const ShapeData& shape,
                   float* left, float* right, int n);

// Adds one sub-block (len 1..32) of `count` voices, rendered together, into outL and outR, drawing the
// engine's random numbers in voice order; ends each voice whose volume envelope has finished.
struct SubBlock;
void renderVoiceGroup (Voice* const* voices, int count, const SubBlock& block, float* outL, float* outR, uint32_t& rngState);

// Advances a drift generator by dt seconds at `rate` Hz and returns its value, about -1..1.
float stepDrift (DriftGenerator& drift, float dt, float rate, uint32_t& rngState);

// How far a drift generator moves towards its target in one step of dt seconds: 1 - e^(-2.5 rate dt).
float driftFollow (float dt, float rate);

// stepDrift with the step's driftFollow (dt, rate) already known.
float stepDrift (DriftGenerator& drift, float dt, float rate, float follow, uint32_t& rngState);

// Empties a line: its reads see zeros until its own writes replace them, once keepReadsClean has been
// told how deep they reach.
void clearDelayLine (DelayLine& line);

// Zeroes what an earlier note left where a read `depth` samples behind the write position could reach.
void keepReadsClean (DelayLine& line, float depth);

// How deep a voice's lines read as zeros or its own sound at least, whatever its taps: four periods of
// its note (what the display shows of the newest voice), 256 to 4096 samples.
float cleanDepth (const Voice& voice);

} // namespace Lro
