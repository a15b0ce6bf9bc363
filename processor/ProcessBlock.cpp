#include "processor/Lirondo4Processor.h"

#include <cmath>

namespace
{
    // x * 0 is 0 for every finite x, and NaN for NaN and the infinities.
    bool isFinite (const float* left, const float* right, int n)
    {
        float probe = 0.0f;
        for (int i = 0; i < n; ++i)
            probe += left[i] * 0.0f + right[i] * 0.0f;
        return probe == 0.0f;
    }
}

void Lirondo4Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    buffer.clear();

    // Until the first prepareToPlay the effect buffers do not exist.
    if (! prepared)
        return;

    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    if (voiceResetCount.load() != voiceResetSeen)
    {
        // Read again: a request made since the first read is served by this same reset, not by another
        // one in the next block that would cut the notes this block starts.
        voiceResetSeen = voiceResetCount.load();
        silenceAll();
    }

    // A host can send NaN or infinity as a parameter value; no block ever plays with one.
    for (int row = 0; row < Lro::numParams; ++row)
    {
        const float value = paramValues[row]->load (std::memory_order_relaxed);
        blockParams[row] = std::isfinite (value) ? value : Lro::paramSpecs[row].def;
    }

    if (shapeChanged.load() && shapeLock.tryEnter())
    {
        audioShape = sharedShape;
        shapeChanged.store (false);
        shapeLock.exit();
    }

    // A host that gives us fewer than two channels gets silence, but its notes still start and end.
    if (buffer.getNumChannels() < 2)
    {
        for (const auto metadata : midi)
            handleMidi (metadata.data, metadata.numBytes);
        return;
    }

    float* const left = buffer.getWritePointer (0);
    float* const right = buffer.getWritePointer (1);

    int rendered = 0;
    for (const auto metadata : midi)
    {
        const int position = juce::jlimit (0, n, metadata.samplePosition);
        if (position > rendered)
        {
            Lro::renderVoices (engine, blockParams, audioShape, left + rendered, right + rendered, position - rendered);
            rendered = position;
        }
        handleMidi (metadata.data, metadata.numBytes);
    }
    if (rendered < n)
        Lro::renderVoices (engine, blockParams, audioShape, left + rendered, right + rendered, n - rendered);

    namespace Row = Lro::Row;
    if (blockParams[Row::chorusMix] > 0.001f && n > 0)
        Lro::processChorus (chorus, left, right, n, blockParams[Row::chorusMix], blockParams[Row::chorusDepth],
                            blockParams[Row::chorusRate]);

    Lro::configureReverb (reverb, blockParams[Row::size], blockParams[Row::rdamp], blockParams[Row::tailShift],
                          blockParams[Row::mix]);
    if (n > 0)
        Lro::processReverb (reverb, left, right, n, blockParams[Row::mix], blockParams[Row::width]);

    masterGain.setTargetValue (blockParams[Row::master]);
    for (int i = 0; i < n; ++i)
    {
        const float gain = masterGain.getNextValue();
        left[i] *= gain;
        right[i] *= gain;
    }

    if (n > 0)
        Lro::processLimiter (limiter, left, right, n);

    if (! isFinite (left, right, n))
    {
        buffer.clear();
        recoverFromNonFiniteOutput();
    }

    publishOutput (left, right, n);
    refreshDisplay (n);
}

void Lirondo4Processor::handleMidi (const juce::uint8* data, int numBytes)
{
    if (numBytes < 1)
        return;

    // Data bytes are masked to 7 bits so that a malformed message can never index past the note arrays.
    const int status = data[0] & 0xf0;
    const int byte1 = numBytes > 1 ? (data[1] & 0x7f) : -1;
    const int byte2 = numBytes > 2 ? (data[2] & 0x7f) : -1;
    const bool hasTwoDataBytes = byte2 >= 0;

    if ((data[0] & 0x80) == 0 || ! hasTwoDataBytes)
        return; // every channel message we act on carries two data bytes

    if (status == 0x90 && byte2 > 0)
    {
        const int note = byte1;
        if (keyDown[note] || sustained[note])
            Lro::noteOff (engine, note);
        sustained[note] = false;
        keyDown[note] = true;
        Lro::noteOn (engine, blockParams, note, (float) byte2 * (1.0f / 127.0f));
    }
    else if (status == 0x80 || status == 0x90)
    {
        releaseNote (byte1);
    }
    else if (status == 0xb0)
    {
        switch (byte1)
        {
            case 1:
                engine.modWheel.store ((float) byte2 / 127.0f);
                break;
            case 64:
                if (byte2 >= 64)
                {
                    sustainPedal = true;
                }
                else
                {
                    sustainPedal = false;
                    for (int note = 0; note < 128; ++note)
                    {
                        if (sustained[note])
                        {
                            sustained[note] = false;
                            Lro::noteOff (engine, note);
                        }
                    }
                }
                break;
            case 120:
            case 123:
                silenceAll();
                break;
            default:
                break;
        }
    }
    else if (status == 0xe0)
    {
        const float bend = (float) (byte2 * 128 + byte1 - 8192) * (1.0f / 8192.0f);
        engine.bend.store (juce::jlimit (-1.0f, 1.0f, bend));
    }
}

// The last line of defence: whatever made the output non-finite (a sound that blew up, a shape the
// editor wrote) has filled the voices and the effects' memories with it. All of it is emptied, so the
// next block sounds again.
void Lirondo4Processor::recoverFromNonFiniteOutput()
{
    silenceAll();
    prepareEffects();
}

void Lirondo4Processor::releaseNote (int note)
{
    keyDown[note] = false;
    if (sustainPedal)
        sustained[note] = true;
    else
        Lro::noteOff (engine, note);
}

void Lirondo4Processor::silenceAll()
{
    Lro::silenceVoices (engine);
    std::fill (std::begin (sustained), std::end (sustained), false);
    std::fill (std::begin (keyDown), std::end (keyDown), false);
}

void Lirondo4Processor::publishOutput (const float* left, const float* right, int n)
{
    int pos = scopeWritePos.load (std::memory_order_relaxed);
    float peak = 0.0f;
    float sum = 0.0f;

    for (int j = 0; j < n; ++j)
    {
        const float mono = (left[j] + right[j]) * 0.5f;
        scopeRing[pos].store (mono, std::memory_order_relaxed);
        pos = (pos + 1) & (scopeSize - 1);
        peak = std::max (peak, std::max (std::abs (left[j]), std::abs (right[j])));
        sum += mono * mono;
    }

    scopeWritePos.store (pos, std::memory_order_relaxed);
    outputPeak.store (std::max (0.9f * outputPeak.load(), peak));
    const float rms = n > 0 ? std::sqrt (sum / (float) n) : 0.0f;
    levelSmoothed += (rms - levelSmoothed) * 0.2f;
    outputLevel.store (levelSmoothed);
}

void Lirondo4Processor::refreshDisplay (int n)
{
    displayCountdown -= n;
    if (displayCountdown > 0)
        return;

    displayCountdown = (int) (sampleRate / 30.0);
    if (! displayLock.tryEnter())
        return;

    const Lro::Voice* shown = nullptr;
    for (const auto& voice : engine.voices)
        if (voice.active && (shown == nullptr || voice.serial > shown->serial))
            shown = &voice;

    if (shown != nullptr)
    {
        auto& block = displayBlock;
        block.lineCount = juce::jlimit (1, Lro::maxLines, juce::roundToInt (blockParams[Lro::Row::lines]));
        block.note = shown->note;
        block.period = engine.sampleRate / (440.0f * std::pow (2.0f, (float) (shown->note - 69) / 12.0f));
        block.sampleCount = juce::jlimit (256, Lro::displayMaxSamples, (int) std::lround (4.0f * block.period));
        block.envLevel = shown->volumeEnv.amp;

        for (int k = 0; k < block.lineCount; ++k)
        {
            const auto& line = shown->delayLines[k];
            const float* const source = line.buffer.data();
            const auto start = (uint32_t) line.writePos - (uint32_t) block.sampleCount;
            for (int i = 0; i < block.sampleCount; ++i)
                block.lineWaves[k][i] = source[(start + (uint32_t) i) & (uint32_t) Lro::lineMask];
        }
    }
    else
    {
        displayBlock.note = -1;
        displayBlock.lineCount = 0;
    }

    displayLock.exit();
}
