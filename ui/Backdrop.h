#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace LroUi
{
// The body's background at the display's own resolution: the wood in 8-unit strips that ripple up and
// down, each moved by whole device pixels, under one picture of everything above the wood that stays
// still from frame to frame (shading, logo, rules, panels, captions). "Over" is associative, so the
// wood and then that overlay give the picture the layers give one by one. A frame recomposes only the
// strips whose offset changed, and the window repaints only those.
class Backdrop
{
public:
    static constexpr int canvasWidth = 1060;
    static constexpr int canvasHeight = 740;
    static constexpr int stripWidth = 8;
    static constexpr int stripCount = (canvasWidth + stripWidth - 1) / stripWidth;

    // The offset in canvas units of the strip at x for the wood's phase and level; with the level at 0
    // the picture stands still, 8 units up.
    static float stripOffset (float x, float phase, float level);

    // Moves the strips to the wood's phase and level, each offset rounded to whole pixels at the scale
    // of the last paint. Returns the canvas areas of the strips that moved, neighbours joined.
    juce::RectangleList<int> follow (float phase, float level);

    // The overlay must be painted again (the layout or the view changed).
    void overlayChanged() { overlayReady = false; }

    // Paints the background into g, in canvas units. A new device scale scales the wood again and
    // places every strip anew; paintOverlay draws the overlay in canvas units whenever it is missing.
    // Nothing is composed behind the covered areas (opaque controls, in canvas units).
    void paint (juce::Graphics& g, const juce::Image& wood, float phase, float level,
                const juce::RectangleList<int>& covered,
                const std::function<void (juce::Graphics&)>& paintOverlay);

private:
    int stripPixels (int strip, float phase, float level) const;
    // The first device column of a strip; stripCount gives the right edge.
    int stripColumn (int strip) const;
    void splitWood (const juce::Image& wood);
    void splitOverlay (const juce::Image& overlay);
    void hide (const juce::RectangleList<int>& covered);
    void composeMovedStrips();

    float scale = 0.0f;
    juce::Image composed; // the wood strips under the overlay, at the device scale
    int pixelStride = 0;  // of the composed picture

    // Strip by strip, each strip's pixels one after another in the composed picture's layout, so that a
    // moved strip is read in the order it lies in memory: the wood's columns (all its rows, scaled to the
    // device), the overlay's premultiplied colour, and 255 - the overlay's alpha in every channel.
    struct StripBlock
    {
        int left = 0, width = 0;
        size_t wood = 0, overlay = 0; // where the strip starts in the arrays below
    };
    std::array<StripBlock, stripCount> blocks;
    std::vector<juce::uint8> woodStrips, colourStrips, keepStrips;
    int woodRows = 0;
    bool overlayReady = false;

    // The offsets the strips should show and those the composed picture holds, in device pixels.
    std::array<int, stripCount> wantedPixels {};
    std::array<int, stripCount> composedPixels {};
    bool composedValid = false;

    // Device pixels behind the covered areas, left out; per row of the picture, its hidden intervals
    // from left to right (row y's are hiddenSpans[hiddenRowStart[y]] up to hiddenRowStart[y + 1]).
    juce::RectangleList<int> hiddenPixels;
    std::vector<juce::Range<int>> hiddenSpans;
    std::vector<int> hiddenRowStart;
};
} // namespace LroUi
