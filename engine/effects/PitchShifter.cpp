/*
 * Sets up a pitch shifter's ring for a given window and offers the one-call read: phase step,
 * window sine, then the write and two reads.
 */
#include "engine/effects/PitchShifter.h"

#include "engine/effects/DelayRing.h"

#include <cmath>

namespace Lro
{

void preparePitchShifter (PitchShifter& shifter, float sampleRate, float windowSeconds)
{
    shifter.sampleRate = sampleRate;
    shifter.window = windowSeconds;

    // At 48 kHz a 50 ms window asks for about 2888 samples and gets 4096.
    const uint32_t size = ringSizeFor ((int) ((windowSeconds + 0.01f) * sampleRate) + 8);

    shifter.buffer.assign (size, 0.0f);
    shifter.mask = size - 1u;
    shifter.writePos = 0;
    shifter.phase = 0.0;
    shifter.stepCents = 0.0f;
    shifter.phaseStep = 0.0;
}

float readShiftedTap (PitchShifter& shifter, float input, float cents)
{
    const double phase = stepShifterPhase (shifter, cents);
    return readShiftedTapAt (shifter, input, phase, std::sin (shifterAngle (phase)));
}

} // namespace Lro
