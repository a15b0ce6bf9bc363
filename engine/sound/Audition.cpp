/*
 * Renders a candidate sound offline and reduces it to loudness, brightness and decay figures.
 * judgeSound renders a chord and then a single note through one chain and combines the two
 * results. Each render first returns the chain to its starting state, then runs voices, chorus,
 * reverb, volume and limiter block by block into a meter, whose per-frame energies measureFrames
 * turns into the figures. A stop request or a non-finite output sample clears the record's valid
 * flag, which nothing here sets again.
 */
#include "engine/sound/Audition.h"

#include "engine/effects/Chorus.h"
#include "engine/effects/PeakLimiter.h"
#include "engine/effects/Reverb.h"
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace Lro
{

namespace
{
constexpr float maxAuditionSeconds = 60.0f;

float usableSeconds (float seconds)
{
    // The finite test comes first because clamp would let NaN through; NaN and both infinities
    // become 0 seconds.
    return std::isfinite (seconds) ? std::clamp (seconds, 0.0f, maxAuditionSeconds) : 0.0f;
}

// A newly built engine whose lines hold no buffers: what a chain's voices go back to between renders.
const VoiceEngine& blankEngine()
{
    static const auto blank = []
    {
        auto engine = std::make_unique<VoiceEngine>();
        for (auto& voice : engine->voices)
            for (auto& line : voice.delayLines)
                std::vector<float>().swap (line.buffer);
        // Swapping with an empty vector gives up the memory as well, which clear() would keep.
        return engine;
    }();
    return *blank;
}

// Brings the voices back to a newly built engine's state but keeps their line buffers. What a render
// wrote is emptied as a note-on empties a line: marked stale, and zeroed only where a later read would
// reach it before the line's own writes.
void resetVoices (VoiceEngine& engine)
{
    const VoiceEngine& blank = blankEngine();

    for (int v = 0; v < numVoices; ++v)
    {
        Voice& voice = engine.voices[v];
        std::vector<float> buffers[maxLines];
        int32_t staleEnds[maxLines];
        for (int l = 0; l < maxLines; ++l)
        {
            DelayLine& line = voice.delayLines[l];
            clearDelayLine (line);
            // Read after clearDelayLine, so it is the mark left by the clearing that survives the
            // reset, not the blank line's.
            staleEnds[l] = line.staleEnd;
            buffers[l] = std::move (line.buffer);
        }

        // Overwrites the whole voice, buffers included, so they must have been moved out before
        // this and go back after it.
        voice = blank.voices[v];
        for (int l = 0; l < maxLines; ++l)
        {
            voice.delayLines[l].buffer = std::move (buffers[l]);
            voice.delayLines[l].staleEnd = staleEnds[l];
        }
    }

    engine.sampleRate = blank.sampleRate;
    engine.lfoAPhase = blank.lfoAPhase;
    engine.lfoBPhase = blank.lfoBPhase;
    engine.noteSerial = blank.noteSerial;
    engine.rngState = blank.rngState;
    engine.modWheel.store (blank.modWheel.load());
    engine.bend.store (blank.bend.load());
    engine.bendCentsSmoothed = blank.bendCentsSmoothed;
}

void resetMeter (AuditionMeter& meter)
{
    // The vector is moved out and back around the reset so that its capacity survives and later
    // renders can refill it without allocating.
    auto frames = std::move (meter.frames);
    frames.clear();
    meter = AuditionMeter {};
    meter.frames = std::move (frames);
}
} // namespace

struct AuditionChain::Parts
{
    VoiceEngine engine;
    ChorusState chorus;
    ReverbState reverb;
    PeakLimiter limiter;
    AuditionMeter meter;
    float left[auditionBlock] {};
    float right[auditionBlock] {};
};

// Constructor and destructor are defined here, after Parts, because unique_ptr needs the complete
// type to delete it.
AuditionChain::AuditionChain() : state (std::make_unique<Parts>()) {}
AuditionChain::~AuditionChain() = default;

namespace
{
// The chain as a newly built one is, prepared for 32 kHz, its reverb configured for the candidate.
void startChain (AuditionChain::Parts& chain, const float* params)
{
    resetVoices (chain.engine);
    // Must follow resetVoices, which puts the blank engine's sample rate back.
    prepareVoices (chain.engine, (float) auditionRate);
    prepareChorus (chain.chorus, (float) auditionRate);
    prepareReverb (chain.reverb, (float) auditionRate);
    prepareLimiter (chain.limiter, auditionRate);
    // Has to come after prepareReverb, which sets the sample rate used here and ends by
    // configuring default values that would otherwise replace the candidate's.
    configureReverb (chain.reverb, params[Row::size], params[Row::rdamp], params[Row::tailShift], params[Row::mix]);
    resetMeter (chain.meter);
}
} // namespace

AuditionLength auditionLength (float holdSeconds, float tailSeconds)
{
    const float hold = usableSeconds (holdSeconds);
    const float tail = usableSeconds (tailSeconds);
    AuditionLength length {};
    length.releaseSample = (int64_t) ((double) hold * auditionRate);
    length.totalSamples = (int64_t) ((double) (hold + tail) * auditionRate);
    // Rounds up, so a last partial block is still rendered in full.
    length.blocks = (length.totalSamples + auditionBlock - 1) / auditionBlock;
    // Whole spans of 0.05 s, truncated (1.02 s gives 20); measureFrames takes this as the number
    // of meter frames that belong to the held part.
    length.holdFrames = (int32_t) (hold / 0.05f);
    return length;
}

float auditionTailSeconds (float releaseMs, float space)
{
    // A release of 500 ms with space 0.5 gives 0.6 + 0.8 + 0.6 = 2 s; 3000 ms with space 1 would
    // give 5.6 s and is cut to 4.5 s.
    return std::min (4.5f, 1.2f * releaseMs / 1000.0f + 0.8f + 1.2f * space);
}

void meterBlock (AuditionMeter& meter, const float* left, const float* right, int n, SoundMeasures& record)
{
    for (int i = 0; i < n; ++i)
    {
        const double m = (double) (left[i] + right[i]) * 0.5;

        if (! std::isfinite (m))
        {
            // The bad sample is skipped, so the sums and the previous value stay finite and the
            // frame takes one more sample to fill.
            record.valid = false;
            continue;
        }

        const double step = m - meter.previous;
        meter.energySum += m * m;
        meter.differenceSum += step * step;
        // Not reset with the sums below, so the first difference of a frame reaches back to the
        // last sample of the frame before.
        meter.previous = m;

        // Only full frames are stored; samples left over at the end of a render never reach the
        // measurements.
        if (++meter.count == auditionFrame)
        {
            meter.frames.push_back ({ meter.energySum / auditionFrame, meter.differenceSum / auditionFrame });
            meter.energySum = meter.differenceSum = 0.0;
            meter.count = 0;
        }
    }
}

void measureFrames (const AuditionMeter& meter, int holdFrames, float& loudnessDb, float& brightnessHz,
                    float& decayDb)
{
    const auto& frames = meter.frames;
    const int n = (int) frames.size();
    // A hold longer than the render would otherwise index past the stored frames.
    const int held = std::clamp (holdFrames, 0, n);

    // The small floor keeps the threshold below above zero, so silent frames are not counted as
    // sustained.
    double loudest = 1e-12;
    for (int i = 0; i < held; ++i)
        loudest = std::max (loudest, frames[(size_t) i].energy);

    // Only frames within 30 dB of the loudest held one count as the sustained sound.
    int sustained = 0;
    double energy = 0.0;
    double difference = 0.0;
    for (int i = 0; i < held; ++i)
    {
        if (frames[(size_t) i].energy > 0.001 * loudest)
        {
            energy += frames[(size_t) i].energy;
            difference += frames[(size_t) i].difference;
            ++sustained;
        }
    }

    // With no sustained frame the sums are 0, and dividing by 1 keeps them so instead of giving
    // NaN.
    sustained = std::max (sustained, 1);
    energy /= sustained;
    difference /= sustained;

    // A sine of frequency f has a difference-to-signal power ratio of (2 sin (pi f / rate))^2.
    const double ratio = difference / std::max (energy, 1e-12);
    // The cap keeps the argument of asin below at 0.995 or less. As an example, s = 1 gives asin
    // (0.5) = pi / 6, which at 32 kHz is about 5333 Hz.
    const double s = std::min (std::sqrt (ratio), 1.99);

    // The tail is the mean of the last four frames, or of all of them when there are fewer.
    const int tailStart = n > 4 ? n - 4 : 0;
    double tail = 0.0;
    for (int i = tailStart; i < n; ++i)
        tail += frames[(size_t) i].energy;
    if (n > tailStart)
        tail /= (n - tailStart);

    loudnessDb = (float) (10.0 * std::log10 (energy + 1e-12));
    brightnessHz = (float) (std::asin (0.5 * s) * auditionRate / juce::MathConstants<double>::pi);
    // Decay compares the loudest held frame, not the sustained mean, with the tail; a tail 1000
    // times weaker in power reads as 30 dB.
    decayDb = (float) (10.0 * std::log10 ((loudest + 1e-12) / (tail + 1e-12)));
}

void renderAudition (const float* params, const ShapeData& shape, const int* notes, int numNotes,
                     float holdSeconds, float tailSeconds, SoundMeasures& record, float& loudnessDb,
                     float& brightnessHz, float& decayDb, const std::atomic<bool>* stopRequest,
                     AuditionChain* chain)
{
    std::optional<AuditionChain> ownChain;
    // A chain is built here only if the caller passed none; ownChain lives to the end of the
    // function, so the reference stays valid.
    AuditionChain::Parts& parts = (chain != nullptr ? *chain : ownChain.emplace()).parts();
    startChain (parts, params);

    auto& engine = parts.engine;
    for (int i = 0; i < numNotes; ++i)
        noteOn (engine, params, notes[i], auditionVelocity);

    const auto length = auditionLength (holdSeconds, tailSeconds);
    AuditionMeter& meter = parts.meter;
    // Room for every frame the whole blocks can fill, so push_back does not reallocate while
    // rendering.
    meter.frames.reserve ((size_t) (length.blocks * auditionBlock / auditionFrame + 1));

    float* const left = parts.left;
    float* const right = parts.right;
    const float volume = params[Row::master];
    bool released = false;

    for (int64_t position = 0; position < length.totalSamples; position += auditionBlock)
    {
        if (stopRequest != nullptr && stopRequest->load (std::memory_order_relaxed))
        {
            record.valid = false;
            // Leaves before measureFrames, so the three output figures keep whatever the caller
            // put in them.
            return;
        }

        // Tested at block starts only, so the notes end at the first block boundary at or after
        // the release sample.
        if (! released && position >= length.releaseSample)
        {
            for (int i = 0; i < numNotes; ++i)
                noteOff (engine, notes[i]);
            released = true;
        }

        // The buffers still hold the previous block's finished output, which must not mix into
        // this one.
        std::fill (left, left + auditionBlock, 0.0f);
        std::fill (right, right + auditionBlock, 0.0f);
        renderVoices (engine, params, shape, left, right, auditionBlock);

        if (params[Row::chorusMix] > 0.001f)
            processChorus (parts.chorus, left, right, auditionBlock, params[Row::chorusMix],
                           params[Row::chorusDepth], params[Row::chorusRate]);

        processReverb (parts.reverb, left, right, auditionBlock, params[Row::mix], params[Row::width]);

        // Volume is applied ahead of the limiter, so a high master setting drives it harder and
        // the meter sees the limited level.
        for (int i = 0; i < auditionBlock; ++i)
        {
            left[i] *= volume;
            right[i] *= volume;
        }

        // Its final clip lets NaN through, which is how an unstable candidate shows up below.
        processLimiter (parts.limiter, left, right, auditionBlock);
        meterBlock (meter, left, right, auditionBlock, record);
    }

    measureFrames (meter, length.holdFrames, loudnessDb, brightnessHz, decayDb);
}

SoundMeasures judgeSound (const float* params, const ShapeData& shape, bool bass,
                          const std::atomic<bool>* stopRequest, AuditionChain* chain)
{
    std::optional<AuditionChain> ownChain;
    if (chain == nullptr)
        chain = &ownChain.emplace();

    static constexpr int chord[] = { 48, 55, 60, 64 };
    static constexpr int bassChord[] = { 31, 38, 43 };
    const int single = bass ? 31 : 60;
    const float tail = auditionTailSeconds (params[Row::vR], params[Row::mix]);

    SoundMeasures result;
    // Starting at 0 keeps the arithmetic below defined when a stopped render writes no figures.
    float chordLoudness = 0.0f, chordBrightness = 0.0f, chordDecay = 0.0f;
    float singleLoudness = 0.0f, singleBrightness = 0.0f, singleDecay = 0.0f;

    if (bass)
        renderAudition (params, shape, bassChord, 3, auditionHoldSeconds, tail, result, chordLoudness,
                        chordBrightness, chordDecay, stopRequest, chain);
    else
        renderAudition (params, shape, chord, 4, auditionHoldSeconds, tail, result, chordLoudness,
                        chordBrightness, chordDecay, stopRequest, chain);

    // Shares the record with the chord, so a failure in either render leaves the result invalid.
    renderAudition (params, shape, &single, 1, auditionHoldSeconds, tail, result, singleLoudness,
                    singleBrightness, singleDecay, stopRequest, chain);

    // Loudness is averaged (-20 and -26 dB give -23), while brightness takes the higher and decay
    // the lower of the two renders.
    result.loudnessDb = (chordLoudness + singleLoudness) * 0.5f;
    result.brightnessHz = std::max (chordBrightness, singleBrightness);
    result.decayDb = std::min (chordDecay, singleDecay);
    return result;
}

} // namespace Lro
