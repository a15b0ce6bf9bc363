#pragma once

#include "engine/text/ParamTable.h"
#include "engine/sound/ShapeData.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Lro
{

// How a candidate sound measures when auditioned offline.
struct SoundMeasures
{
    bool valid = true;        // false when some rendered sample was not finite
    float loudnessDb = 0.0f;  // mean power of the sustained frames
    float brightnessHz = 0.0f; // the sine with the same difference-to-signal power ratio
    float decayDb = 0.0f;     // loudest held frame over the last frames
};

constexpr double auditionRate = 32000.0;
constexpr int auditionBlock = 128;
constexpr int auditionFrame = 1600; // 50 ms
constexpr float auditionVelocity = 0.8f;
constexpr float auditionHoldSeconds = 1.6f;

// Where a render of `hold` seconds plus `tail` seconds releases its notes and ends, in samples. Times
// that are not finite or negative count as 0, and each is capped at 60 s.
struct AuditionLength
{
    int64_t releaseSample;
    int64_t totalSamples;
    int64_t blocks;        // whole blocks; the last may run past totalSamples
    int32_t holdFrames;    // frames that count as sustained
};

AuditionLength auditionLength (float holdSeconds, float tailSeconds);

// The tail judgeSound lets a candidate ring out for: min (4.5, 1.2 R / 1000 + 0.8 + 1.2 S) seconds for a
// release of R ms and a Space of S.
float auditionTailSeconds (float releaseMs, float space);

// The analysis of one render: 50 ms frames of the mono signal's mean square and of its first
// difference's mean square. Non-finite samples are skipped and reported through `valid`.
struct AuditionMeter
{
    struct Frame
    {
        double energy;
        double difference;
    };

    std::vector<Frame> frames;
    double energySum = 0.0;
    double differenceSum = 0.0;
    double previous = 0.0;
    int32_t count = 0;
};

void meterBlock (AuditionMeter& meter, const float* left, const float* right, int n, SoundMeasures& record);

// Loudness, brightness and decay of a metered render whose first `holdFrames` frames were held.
void measureFrames (const AuditionMeter& meter, int holdFrames, float& loudnessDb, float& brightnessHz,
                    float& decayDb);

// The private chain an audition renders through: voices, chorus, reverb, limiter and the analysis.
// Its lines take about 4 MB, and building and clearing them cost about a tenth of a render, so renders
// that follow one another (a candidate's chord and single note, the candidates of a job) may share one.
// Every render starts it from the state of a newly built chain, so sharing changes no measure. One
// render at a time: a chain belongs to one thread while it renders.
class AuditionChain
{
public:
    AuditionChain();
    ~AuditionChain();
    AuditionChain (const AuditionChain&) = delete;
    AuditionChain& operator= (const AuditionChain&) = delete;

    struct Parts;
    Parts& parts() { return *state; }

private:
    std::unique_ptr<Parts> state;
};

// Renders the notes offline through `chain` (voices, chorus, reverb, volume, limiter) at 32 kHz,
// holding them `holdSeconds` and letting them ring `tailSeconds`. Clears `record.valid` when a sample
// is not finite. Without a chain it builds one of its own and frees it before returning: safe on any
// thread. When `stopRequest` is given and becomes true, the render ends at the next block with
// `record.valid` cleared and the measures untouched; the chain stays fit for the next render.
void renderAudition (const float* params, const ShapeData& shape, const int* notes, int numNotes,
                     float holdSeconds, float tailSeconds, SoundMeasures& record, float& loudnessDb,
                     float& brightnessHz, float& decayDb, const std::atomic<bool>* stopRequest = nullptr,
                     AuditionChain* chain = nullptr);

// Auditions a candidate with a chord and a single note (low ones when `bass`) and combines the two,
// both rendered through `chain`, or through one chain built for the two when none is given.
// A stop request ends it within one block, as an invalid result.
SoundMeasures judgeSound (const float* params, const ShapeData& shape, bool bass,
                          const std::atomic<bool>* stopRequest = nullptr, AuditionChain* chain = nullptr);

} // namespace Lro
