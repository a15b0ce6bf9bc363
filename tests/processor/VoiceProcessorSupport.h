#pragma once

#include "support/ProcessorHarness.h"

// A processor at 48 kHz with table-default parameters, three lines and a sawtooth-like shape, so
// that notes sound whatever program the processor starts with.
struct SoundingHarness : ProcessorHarness
{
    explicit SoundingHarness (double rate = 48000.0) : ProcessorHarness (rate)
    {
        for (int row = 0; row < Lro::numParams; ++row)
            setParam (row, Lro::paramSpecs[row].def);
        setParam (Lro::Row::lines, 3.0f);

        const juce::SpinLock::ScopedLockType lock (processor->shapeLock);
        auto& shape = processor->sharedShape;
        for (int n = 0; n < Lro::numBars; ++n)
            shape.barsA[n] = shape.barsB[n] = 1.0f / (float) (n + 1);
        for (int k = 0; k < Lro::curvePoints; ++k)
        {
            shape.curveOT[2 * k] = shape.curveF[2 * k] = (float) (k - 5);
            shape.curveOT[2 * k + 1] = shape.curveF[2 * k + 1] = 0.0f;
        }
        processor->shapeChanged = true;
    }

    const Lro::Voice* voiceFor (int note)
    {
        for (const auto& voice : processor->engine.voices)
            if (voice.active && voice.note == note)
                return &voice;
        return nullptr;
    }
};
