#pragma once

#include "processor/Lirondo4Processor.h"

// The settings and the chord the voice benchmarks play.

constexpr int benchChord[Lro::numVoices] = { 36, 43, 48, 55, 60, 64, 67, 72 };

inline void setPlain (Lirondo4Processor& processor, int row, float value)
{
    auto* param = processor.parameters.getParameter (Lro::paramSpecs[row].id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Table defaults with three lines and six partials; `worst` adds 32 partials, the bow and taps that the
// envelope and both shape LFOs keep moving.
inline void configureVoicesBench (Lirondo4Processor& processor, bool worst)
{
    namespace Row = Lro::Row;
    for (int row = 0; row < Lro::numParams; ++row)
        setPlain (processor, row, Lro::paramSpecs[row].def);
    setPlain (processor, Row::lines, 3.0f);
    setPlain (processor, Row::partials, 6.0f);
    if (worst)
    {
        setPlain (processor, Row::partials, 32.0f);
        setPlain (processor, Row::bow, 0.6f);
        for (int row : { Row::move2, Row::move3, Row::move4 })
            setPlain (processor, row, 1.0f);
        setPlain (processor, Row::lfoAAmt, 0.6f);
        setPlain (processor, Row::lfoBAmt, 0.6f);
        setPlain (processor, Row::couple, 0.5f);
        setPlain (processor, Row::swirl, 0.5f);
    }

    const juce::SpinLock::ScopedLockType lock (processor.shapeLock);
    for (int n = 0; n < Lro::numBars; ++n)
        processor.sharedShape.barsA[n] = processor.sharedShape.barsB[n] = 1.0f / (float) (n + 1);
    for (int k = 0; k < Lro::curvePoints; ++k)
    {
        processor.sharedShape.curveOT[2 * k] = processor.sharedShape.curveF[2 * k] = (float) (k - 5);
        processor.sharedShape.curveOT[2 * k + 1] = processor.sharedShape.curveF[2 * k + 1] = 0.0f;
    }
    processor.shapeChanged = true;
}
