#pragma once

#include "engine/sound/ShapeData.h"
#include "engine/text/ParamTable.h"
#include "processor/DisplayBlock.h"
#include "ui/CoverageMask.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Lirondo4Processor;

namespace LroUi
{
// The display strip of the player page: the output spectrum, the harmonics and strike partials of the
// last note and a fading scope of its delay lines and of the output, on one log axis from 30 Hz to 12 kHz.
// Paints only; the editor's timer fills displayCopy and spectrumDb.
class Screen : public juce::Component
{
public:
    explicit Screen (Lirondo4Processor& processor);
    ~Screen() override;

    void paint (juce::Graphics& g) override;

    // Whether a paint now would show anything that the last one did not: the timer repaints a quiet
    // screen only when its note, sound or spectrum moved, or traces are still fading.
    bool pictureChanged() const;

    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int spectrumBins = fftSize / 2;
    // dB floor of a silent bin: 20 log10 (1e-9).
    static constexpr float silentDb = -180.0f;

    int lastNote = 48;
    Lirondo4Processor& processor;
    Lro::DisplayBlock displayCopy;
    bool noteShown = false;
    juce::Image scopeImage;
    juce::dsp::FFT fft { fftOrder };
    float fftData[2 * fftSize] {};
    float spectrumDb[spectrumBins] {};

    // Painting's own caches: the ground, frame and grid for the current size, and the picture a paint
    // composes on a copy of it at the display's resolution (and the ground under the spectrum's colour);
    // the coverage of the spectrum over the picture and the points of its outline; how many paints ago
    // the last trace was added (after fadesToClear fades every trace has gone); what the last paint showed.
    static constexpr int fadesToClear = 16;
    juce::Image ground;
    juce::Image groundUnderSpectrum; // the ground with the spectrum's colour over all of it
    juce::Image picture;
    CoverageMask spectrumMask;
    std::vector<juce::Point<float>> spectrumOutline;
    int fadesSinceTrace = fadesToClear;
    int paintedNote = -1;
    bool paintedSpectrum = false;
    float paintedValues[Lro::numParams] {};
    Lro::ShapeData paintedShape {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
// The whole periods the output trace's zero-crossing search may look back past its samples: one period
// of the note, kept small enough for very low notes that the window of count samples stays inside the
// output ring (never reaching round onto the samples just written).
int outputTraceLookBack (int count, float period);
} // namespace LroUi
