#pragma once

#include "processor/DisplayBlock.h"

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

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
// The whole periods the output trace's zero-crossing search may look back past its samples: one period
// of the note, kept small enough for very low notes that the window of count samples stays inside the
// output ring (never reaching round onto the samples just written).
int outputTraceLookBack (int count, float period);
} // namespace LroUi
