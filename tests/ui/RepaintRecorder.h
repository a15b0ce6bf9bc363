#pragma once

// Records every area that a component and its children ask to have repainted, in the component's own
// coordinates, the way a window collects them before it paints. Installed as the component's cached
// image; the requests still go on to the window, if there is one.

#include <juce_gui_basics/juce_gui_basics.h>

namespace LroUiTest
{
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& componentToWatch) : owner (componentToWatch) {}

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        areas.add (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area.getIntersection (owner.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    // Paints what was asked for into `window` (the component's size at scale 1), as a window repaints
    // only its damaged areas over what it showed before, and forgets the requests.
    void paintRequested (juce::Image& window)
    {
        if (! areas.isEmpty())
        {
            juce::Graphics g (window);
            g.reduceClipRegion (areas);
            owner.paintEntireComponent (g, false);
        }
        areas.clear();
    }

    // The share of the component's area asked for.
    double requestedShare() const
    {
        juce::int64 pixels = 0;
        for (const auto& area : areas)
            pixels += (juce::int64) area.getWidth() * area.getHeight();
        return (double) pixels / (double) juce::jmax (1, owner.getWidth() * owner.getHeight());
    }

    juce::Component& owner;
    juce::RectangleList<int> areas;
};
} // namespace LroUiTest
