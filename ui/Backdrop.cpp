#include "ui/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LroUi
{
namespace
{
// Whole device pixels that cover a length of the canvas (a float product may land a hair above a whole number).
int devicePixels (int units, float scale)
{
    return juce::jmax (1, (int) std::ceil ((float) units * scale - 0.001f));
}

// The parts of [left, right) outside the hidden intervals of a row (sorted, apart), in order.
template <typename Action>
void forVisibleParts (int left, int right, const juce::Range<int>* hidden, int hiddenCount, Action&& action)
{
    for (int h = 0; h < hiddenCount && left < right; ++h)
    {
        if (hidden[h].getEnd() <= left || hidden[h].getStart() >= right)
            continue;
        if (hidden[h].getStart() > left)
            action (left, hidden[h].getStart());
        left = hidden[h].getEnd();
    }
    if (left < right)
        action (left, right);
}

// The wood at the device scale, resampled once; at scale 1 the prerendered texture itself.
juce::Image scaledWood (const juce::Image& wood, float scale)
{
    if (scale == 1.0f || ! wood.isValid())
        return wood;

    juce::Image scaled (juce::Image::RGB, devicePixels (wood.getWidth(), scale), devicePixels (wood.getHeight(), scale),
                        true);
    juce::Graphics g (scaled);
    g.drawImageTransformed (wood, juce::AffineTransform::scale (scale));
    return scaled;
}
} // namespace

float Backdrop::stripOffset (float x, float phase, float level)
{
    return std::sin (0.018f * x + phase) * level * (0.35f * std::sin (0.0047f * x - 0.7f * phase) + 0.65f) - 8.0f;
}

int Backdrop::stripPixels (int strip, float phase, float level) const
{
    return juce::roundToInt (stripOffset ((float) (strip * stripWidth), phase, level) * scale);
}

int Backdrop::stripColumn (int strip) const
{
    return juce::jmin (composed.getWidth(), juce::roundToInt ((float) (strip * stripWidth) * scale));
}

juce::RectangleList<int> Backdrop::follow (float phase, float level)
{
    juce::RectangleList<int> moved;
    if (scale <= 0.0f)
        return moved; // nothing painted yet: the first paint places every strip

    int runStart = -1;
    for (int strip = 0; strip <= stripCount; ++strip)
    {
        bool moves = false;
        if (strip < stripCount)
        {
            const int pixels = stripPixels (strip, phase, level);
            moves = pixels != wantedPixels[(size_t) strip];
            wantedPixels[(size_t) strip] = pixels;
        }

        if (moves && runStart < 0)
        {
            runStart = strip;
        }
        else if (! moves && runStart >= 0)
        {
            const int x = runStart * stripWidth;
            moved.addWithoutMerging ({ x, 0, juce::jmin (canvasWidth, strip * stripWidth) - x, canvasHeight });
            runStart = -1;
        }
    }
    return moved;
}

void Backdrop::paint (juce::Graphics& g, const juce::Image& wood, float phase, float level,
                      const juce::RectangleList<int>& covered,
                      const std::function<void (juce::Graphics&)>& paintOverlay)
{
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (deviceScale != scale || ! composed.isValid())
    {
        scale = deviceScale;
        // Whole pixels that cover the canvas, also its last, partly covered column and row.
        composed = juce::Image (juce::Image::RGB, devicePixels (canvasWidth, scale), devicePixels (canvasHeight, scale),
                                true);
        splitWood (scaledWood (wood, scale));
        overlayReady = false;
        hiddenPixels.clear();
        hiddenSpans.clear();
        hiddenRowStart.clear();
        for (int strip = 0; strip < stripCount; ++strip)
            wantedPixels[(size_t) strip] = stripPixels (strip, phase, level);
    }

    if (! overlayReady)
    {
        juce::Image overlay (juce::Image::ARGB, composed.getWidth(), composed.getHeight(), true);
        {
            juce::Graphics overlayGraphics (overlay);
            overlayGraphics.addTransform (juce::AffineTransform::scale (scale));
            paintOverlay (overlayGraphics);
        }
        splitOverlay (overlay);
        overlayReady = true;
        composedValid = false;
    }

    hide (covered);
    composeMovedStrips();

    // Pixel for pixel onto the device. As a fill, the copy goes straight through a clip made of many
    // rectangles (the strips that moved), where an image draw would first build an edge table of it.
    const juce::Graphics::ScopedSaveState state (g);
    g.setFillType (juce::FillType (composed, juce::AffineTransform::scale (1.0f / scale)));
    g.fillRect (0, 0, canvasWidth, canvasHeight);
}

// Only pixels that the covering controls hide completely are left out; what was left out before and
// shows now needs composing.
void Backdrop::hide (const juce::RectangleList<int>& covered)
{
    juce::RectangleList<int> hidden;
    for (const auto& area : covered)
    {
        const int left = (int) std::ceil ((float) area.getX() * scale);
        const int top = juce::jmax (0, (int) std::ceil ((float) area.getY() * scale));
        const int right = (int) std::floor ((float) area.getRight() * scale);
        const int bottom = juce::jmin (composed.getHeight(), (int) std::floor ((float) area.getBottom() * scale));
        if (right > left && bottom > top)
            hidden.addWithoutMerging ({ left, top, right - left, bottom - top });
    }
    if (! hiddenRowStart.empty() && std::equal (hidden.begin(), hidden.end(), hiddenPixels.begin(), hiddenPixels.end()))
        return;

    hiddenPixels = hidden;
    composedValid = false;

    // Each row's hidden intervals, left to right.
    hiddenRowStart.assign ((size_t) composed.getHeight() + 1, 0);
    hiddenSpans.clear();
    for (int y = 0; y < composed.getHeight(); ++y)
    {
        hiddenRowStart[(size_t) y] = (int) hiddenSpans.size();
        for (const auto& area : hiddenPixels)
            if (y >= area.getY() && y < area.getBottom())
                hiddenSpans.push_back ({ area.getX(), area.getRight() });
        std::sort (hiddenSpans.begin() + hiddenRowStart[(size_t) y], hiddenSpans.end(),
                   [] (juce::Range<int> a, juce::Range<int> b) { return a.getStart() < b.getStart(); });
    }
    hiddenRowStart.back() = (int) hiddenSpans.size();
}

// Lays the picture out in strips and keeps each strip's columns of the wood, all rows, one after another.
void Backdrop::splitWood (const juce::Image& wood)
{
    {
        const juce::Image::BitmapData picture (composed, juce::Image::BitmapData::readOnly);
        pixelStride = picture.pixelStride;
    }
    woodRows = wood.getHeight();

    size_t woodBytes = 0, overlayBytes = 0;
    for (int strip = 0; strip < stripCount; ++strip)
    {
        auto& block = blocks[(size_t) strip];
        block.left = stripColumn (strip);
        block.width = juce::jmax (0, stripColumn (strip + 1) - block.left);
        block.wood = woodBytes;
        block.overlay = overlayBytes;
        woodBytes += (size_t) (woodRows * block.width * pixelStride);
        overlayBytes += (size_t) (composed.getHeight() * block.width * pixelStride);
    }

    woodStrips.assign (woodBytes, 0);
    colourStrips.assign (overlayBytes, 0);
    keepStrips.assign (overlayBytes, 0);

    const juce::Image::BitmapData from (wood, juce::Image::BitmapData::readOnly);
    jassert (from.pixelFormat == juce::Image::RGB);
    for (const auto& block : blocks)
        for (int y = 0; y < woodRows; ++y)
        {
            auto* to = woodStrips.data() + block.wood + (size_t) (y * block.width * pixelStride);
            for (int x = 0; x < block.width && block.left + x < from.width; ++x)
                reinterpret_cast<juce::PixelRGB*> (to + x * pixelStride)
                    ->set (*reinterpret_cast<const juce::PixelRGB*> (from.getPixelPointer (block.left + x, y)));
        }
}

// The overlay in the picture's own pixel layout, strip by strip: its premultiplied colour, and 255 -
// alpha in every channel, so that blending it is the same sum for every byte.
void Backdrop::splitOverlay (const juce::Image& overlay)
{
    const juce::Image::BitmapData from (overlay, juce::Image::BitmapData::readOnly);
    for (const auto& block : blocks)
        for (int y = 0; y < from.height; ++y)
        {
            const auto row = block.overlay + (size_t) (y * block.width * pixelStride);
            for (int x = 0; x < block.width; ++x)
            {
                const auto* source = from.getPixelPointer (block.left + x, y);
                const auto& pixel = *reinterpret_cast<const juce::PixelARGB*> (source);
                const auto at = row + (size_t) (x * pixelStride);
                reinterpret_cast<juce::PixelRGB*> (colourStrips.data() + at)->set (pixel);
                const auto rest = (juce::uint8) (255 - pixel.getAlpha());
                reinterpret_cast<juce::PixelRGB*> (keepStrips.data() + at)->setARGB (255, rest, rest, rest);
            }
        }
}

// Device pixels throughout, strip by strip, so that a strip's wood and overlay are read in the order
// they lie in memory. Each byte is the wood's under the overlay, as a pixel blend gives it:
// colour + wood x (256 - alpha) / 256. Pixels behind opaque controls are left alone.
void Backdrop::composeMovedStrips()
{
    const juce::Image::BitmapData picture (composed, juce::Image::BitmapData::readWrite);
    const int rows = picture.height;

    for (int strip = 0; strip < stripCount; ++strip)
    {
        if (composedValid && composedPixels[(size_t) strip] == wantedPixels[(size_t) strip])
            continue;

        composedPixels[(size_t) strip] = wantedPixels[(size_t) strip];
        const auto& block = blocks[(size_t) strip];
        if (block.width == 0)
            continue;

        const int rowBytes = block.width * pixelStride;
        const int sourceY = juce::jlimit (0, juce::jmax (0, woodRows - rows), -wantedPixels[(size_t) strip]);
        const auto* wood = woodStrips.data() + block.wood + (size_t) (sourceY * rowBytes);
        const auto* colour = colourStrips.data() + block.overlay;
        const auto* keep = keepStrips.data() + block.overlay;

        for (int y = 0; y < rows; ++y, wood += rowBytes, colour += rowBytes, keep += rowBytes)
        {
            auto* line = picture.getLinePointer (y);
            const auto* hidden = hiddenSpans.data() + hiddenRowStart[(size_t) y];
            const int hiddenCount = hiddenRowStart[(size_t) y + 1] - hiddenRowStart[(size_t) y];

            forVisibleParts (block.left, block.left + block.width, hidden, hiddenCount, [&] (int left, int right)
            {
                const int first = (left - block.left) * pixelStride;
                const int bytes = (right - left) * pixelStride;
                auto* d = line + left * pixelStride;
                for (int i = 0; i < bytes; ++i)
                {
                    const unsigned v = colour[first + i] + ((wood[first + i] * (keep[first + i] + 1u)) >> 8);
                    d[i] = (juce::uint8) (v > 255u ? 255u : v);
                }
            });
        }
    }
    composedValid = true;
}
} // namespace LroUi
