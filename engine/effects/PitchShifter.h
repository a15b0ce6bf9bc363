#pragma once

#include <cstdint>
#include <vector>

namespace Lro
{

// Delay-line pitch shifter: two read heads sweep a window in opposite phase, crossfaded by sin^2 windows.
struct PitchShifter
{
    std::vector<float> buffer;
    uint32_t writePos = 0; // counts up and wraps; masked at every use
    uint32_t mask = 0;
    float sampleRate = 48000.0f;
    // Double precision: the step for a shift of a twentieth of a cent is about 1e-8 per sample, below
    // float resolution near 1.
    double phase = 0.0;
    float window = 0.05f;
    float stepCents = 0.0f; // the shift that phaseStep was derived for
    double phaseStep = 0.0; // (1 - 2^(cents / 1200)) / (window * sampleRate)
};

void preparePitchShifter (PitchShifter& shifter, float sampleRate, float windowSeconds);
float readShiftedTap (PitchShifter& shifter, float input, float cents);

// readShiftedTap in two steps, so that a block's window sines can be taken together: the phase step
// (it depends only on the shift), then the write and the two reads, given sin (shifterAngle (phase)).
double stepShifterPhase (PitchShifter& shifter, float cents);
inline float shifterAngle (double phase) { return 3.14159265358979323846f * (float) phase; }
float readShiftedTapAt (PitchShifter& shifter, float input, double phase, float sine);

} // namespace Lro
