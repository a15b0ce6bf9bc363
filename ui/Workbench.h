#pragma once

#include "ui/Fader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class Lirondo4Processor;

namespace LroUi
{
// The 32-bar editor of spectrum A or B.
class BarsEditor : public juce::Component
{
public:
    explicit BarsEditor (Lirondo4Processor& processor);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Sets the bar under the pointer to the pointer's height above the plot bottom.
    void setBarFromMouse (juce::Point<float> position);

    bool showsB = false;
    Lirondo4Processor& processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarsEditor)
};

// The Workbench page: the bar editor with its presets, and faders for 78 of the 80 rows in six sections.
class Workbench : public juce::Component
{
public:
    Workbench (Lirondo4Processor& processor, std::function<void (int)> onChange);
    ~Workbench() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Fills the shown spectrum from an amplitude rule of the partial number n = 1..32.
    void fillBars (const std::function<float (int)>& amplitude);
    // Copies the shown spectrum onto the other one.
    void copyBarsToOther();
    // Shows and edits spectrum B when b is true, else spectrum A.
    void showSpectrum (bool b);
    // Places the faders in their sections for a view of this width and sizes the scrolled content.
    void layOutFaders (int viewWidth);

    struct SectionHeading
    {
        juce::String title;
        juce::Rectangle<int> area;
    };

    // The scrolled content: the faders and their section headings.
    class Inner : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        std::vector<SectionHeading> headings;
    };

    Lirondo4Processor& processor;
    BarsEditor barsEditor;
    juce::TextButton spectrumAButton { "Spectrum A" };
    juce::TextButton spectrumBButton { "Spectrum B" };
    juce::TextButton harmonicsButton { "1/n" };
    juce::TextButton oddHarmonicsButton { "Odd 1/n" };
    juce::TextButton flatButton { "Flat" };
    juce::TextButton copyButton { "Copy to other" };
    Inner inner;
    juce::Viewport viewport;
    juce::OwnedArray<Fader> faders;
    std::function<void (int)> onChange;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Workbench)
};
} // namespace LroUi
