#pragma once

// Small-signal response of a voice's feedback loop: the one-pole loss filter
// y = damp y' + (1 - damp) x, the DC blocker y = x - x' + pole y' and the Catmull-Rom read.
namespace Lro
{

// The trigonometry of one loop frequency w (radians per sample), computed once per line and sub-block.
struct LoopAngle
{
    float w, cosW, sinW, cos2W, sin2W, sinHalfW;
};

LoopAngle makeLoopAngle (float w);

// Phase lag of the loss filter: atan2(damp sin w, 1 - damp cos w).
float lossPhase (float damp, const LoopAngle& angle);

// Magnitude of the loss filter: (1 - damp) / sqrt(1 - 2 damp cos w + damp^2).
float lossMagnitude (float damp, const LoopAngle& angle);

// Phase lead of the DC blocker, in radians (positive: the blocker shortens the loop).
float dcBlockerPhaseLead (float pole, const LoopAngle& angle);

// How much longer than its nominal delay a Catmull-Rom read behaves at w, in samples, when the read
// falls t (0..1) past the older of its two middle samples.
float interpolatorDelayError (float t, const LoopAngle& angle);

// Tap-1 delay that makes a loop of total delay `period` samples with the given filter phases
// (lags positive, in radians at w) ring at w, the read's own phase included.
float tunedLoopLength (float period, float filterLag, const LoopAngle& angle);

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

} // namespace Lro
