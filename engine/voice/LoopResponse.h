#pragma once

// Small-signal response of a voice's feedback loop, the one-pole loss filter y = damp y' + (1 - damp) x and
// the DC blocker y = x - x' + pole y', for the limits on its gain. The loop's tuning itself runs in lanes
// (Kernels::tuneLines).
namespace Lro
{

// Largest value over all frequencies of |loss filter| * |DC blocker| evaluated on the circle of the given
// radius (1: the frequency response). If a loop's gain times this stays below radius^delay, every mode
// of the loop decays at least by `radius` per sample.
float peakLoopMagnitude (float damp, float pole, float radius);

// What a gain limit needs of a decay time: the per-sample radius and the peak on that circle. It depends
// only on the damping, the sample rate and the time, so a sub-block computes it once for all lines.
struct LoopLimit
{
    float radius;
    float peak;
};

LoopLimit makeLoopLimit (float damp, float pole, float decaySeconds, float sampleRate);

// Lowers `gain` where needed so that every mode of a loop of `delay` samples, not only the fundamental,
// decays by 60 dB within the limit's time; a gain that already does so is returned unchanged.
float limitLoopGain (float gain, float delay, const LoopLimit& limit);

// The loop's magnitude curve on the circle on which a mode decays 60 dB in decaySeconds (Kernels.h).
struct LoopCircleCurve;
LoopCircleCurve makeLoopCircleCurve (float damp, float pole, float decaySeconds, float sampleRate);

} // namespace Lro
