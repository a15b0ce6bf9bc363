#include "ui/Backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LroUi
{
namespace
{
// The wood at the device scale, resampled once; at scale 1 the prerendered texture itself.
// Whole device pixels that cover a length of the canvas (a float product may land a hair above a whole number).
int devicePixels (int units, float scale)
{
    return juce::jmax (1, (int) std::ceil ((float) units * scale - 0.001f));
}

juce::Image scaledWood (const juce::Image& wood, float scale)
{
    if (scale == 1.0f || ! wood.isValid())
        return wood;

    juce::Image scaled (juce::Image::RGB, devicePixels (wood.getWidth(), scale), devicePixels (wood.getHeight(), scale), true);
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
                      const juce::RectangleList<int>& covered, const std::function<void (juce::Graphics&)>& paintOverlay)
{
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (deviceScale != scale || ! composed.isValid())
    {
        scale = deviceScale;
        woodPixels = scaledWood (wood, scale);
        // Whole pixels that cover the canvas, also its last, partly covered column and row.
        composed = juce::Image (juce::Image::RGB, devicePixels (canvasWidth, scale), devicePixels (canvasHeight, scale), true);
        overlayColour = {};
        for (int strip = 0; strip < stripCount; ++strip)
            wantedPixels[(size_t) strip] = stripPixels (strip, phase, level);
    }

    if (! overlayColour.isValid())
    {
        juce::Image overlay (juce::Image::ARGB, composed.getWidth(), composed.getHeight(), true);
        {
            juce::Graphics overlayGraphics (overlay);
            overlayGraphics.addTransform (juce::AffineTransform::scale (scale));
            paintOverlay (overlayGraphics);
        }
        splitOverlay (overlay);
        composedValid = false;
    }

    // Only pixels that the covering controls hide completely are left out.
    juce::RectangleList<int> hidden;
    for (const auto& area : covered)
    {
        const int left = (int) std::ceil ((float) area.getX() * scale);
        const int top = (int) std::ceil ((float) area.getY() * scale);
        const int right = (int) std::floor ((float) area.getRight() * scale);
        const int bottom = (int) std::floor ((float) area.getBottom() * scale);
        if (right > left && bottom > top)
            hidden.addWithoutMerging ({ left, top, right - left, bottom - top });
    }
    if (! std::equal (hidden.begin(), hidden.end(), hiddenPixels.begin(), hiddenPixels.end()))
    {
        hiddenPixels = hidden; // what was left out may show now
        composedValid = false;
    }

    composeMovedStrips();

    // Pixel for pixel onto the device. As a fill, the copy goes straight through a clip made of many
    // rectangles (the strips that moved), where an image draw would first build an edge table of it.
    const juce::Graphics::ScopedSaveState state (g);
    g.setFillType (juce::FillType (composed, juce::AffineTransform::scale (1.0f / scale)));
    g.fillRect (0, 0, canvasWidth, canvasHeight);
}

namespace
{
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
} // namespace

// Device pixels throughout. Row by row, so that the picture, the wood and the overlay are read and
// written in the order they lie in memory; pixels behind opaque controls are left alone.
void Backdrop::composeMovedStrips()
{
    struct Column
    {
        int left, right, sourceY;
    };
    std::array<Column, stripCount> columns;  // moved neighbours with one offset
    std::array<juce::Range<int>, stripCount> spans; // moved neighbours
    int columnCount = 0, spanCount = 0;

    for (int strip = 0; strip < stripCount; ++strip)
    {
        if (composedValid && composedPixels[(size_t) strip] == wantedPixels[(size_t) strip])
            continue;

        composedPixels[(size_t) strip] = wantedPixels[(size_t) strip];
        const int left = stripColumn (strip);
        const int right = juce::jmin (stripColumn (strip + 1), woodPixels.getWidth());
        if (right <= left)
            continue;

        const int sourceY = -wantedPixels[(size_t) strip];
        if (columnCount > 0 && columns[(size_t) columnCount - 1].right == left
            && columns[(size_t) columnCount - 1].sourceY == sourceY)
            columns[(size_t) columnCount - 1].right = right;
        else
            columns[(size_t) columnCount++] = { left, right, sourceY };

        if (spanCount > 0 && spans[(size_t) spanCount - 1].getEnd() == left)
            spans[(size_t) spanCount - 1].setEnd (right);
        else
            spans[(size_t) spanCount++] = { left, right };
    }
    composedValid = true;
    if (columnCount == 0)
        return;

    const juce::Image::BitmapData wood (woodPixels, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData colour (overlayColour, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData keep (overlayKeep, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData picture (composed, juce::Image::BitmapData::readWrite);
    jassert (wood.pixelFormat == picture.pixelFormat && wood.pixelStride == picture.pixelStride);
    const int stride = picture.pixelStride;

    constexpr int maxHidden = 8;
    juce::Range<int> hidden[maxHidden];

    for (int y = 0; y < picture.height; ++y)
    {
        // This row's hidden intervals, kept in order from left to right.
        int hiddenCount = 0;
        for (const auto& area : hiddenPixels)
        {
            if (hiddenCount == maxHidden || y < area.getY() || y >= area.getBottom())
                continue;
            int at = hiddenCount++;
            for (; at > 0 && hidden[at - 1].getStart() > area.getX(); --at)
                hidden[at] = hidden[at - 1];
            hidden[at] = { area.getX(), area.getRight() };
        }

        auto* to = picture.getLinePointer (y);
        for (int c = 0; c < columnCount; ++c)
        {
            const auto& column = columns[(size_t) c];
            const auto* from = wood.getLinePointer (juce::jlimit (0, wood.height - 1, column.sourceY + y));
            forVisibleParts (column.left, column.right, hidden, hiddenCount, [&] (int left, int right)
                             { std::memcpy (to + left * stride, from + left * stride, (size_t) ((right - left) * stride)); });
        }

        // The overlay over it, byte for byte as a pixel blend does it: colour + below x (256 - alpha) / 256.
        const auto* colourLine = colour.getLinePointer (y);
        const auto* keepLine = keep.getLinePointer (y);
        for (int c = 0; c < spanCount; ++c)
            forVisibleParts (spans[(size_t) c].getStart(), spans[(size_t) c].getEnd(), hidden, hiddenCount,
                             [&] (int left, int right)
                             {
                                 auto* d = to + left * stride;
                                 const auto* add = colourLine + left * stride;
                                 const auto* k = keepLine + left * stride;
                                 const int bytes = (right - left) * stride;
                                 for (int i = 0; i < bytes; ++i)
                                 {
                                     const unsigned v = add[i] + ((d[i] * (k[i] + 1u)) >> 8);
                                     d[i] = (juce::uint8) (v > 255u ? 255u : v);
                                 }
                             });
    }
}

// The overlay in the picture's own pixel layout: its premultiplied colour, and 255 - alpha in every
// channel, so that blending it is the same sum for every byte of a row.
void Backdrop::splitOverlay (const juce::Image& overlay)
{
    overlayColour = juce::Image (juce::Image::RGB, overlay.getWidth(), overlay.getHeight(), true);
    overlayKeep = juce::Image (juce::Image::RGB, overlay.getWidth(), overlay.getHeight(), true);
    const juce::Image::BitmapData from (overlay, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData colour (overlayColour, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData keep (overlayKeep, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x)
        {
            const auto& pixel = *reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (x, y));
            reinterpret_cast<juce::PixelRGB*> (colour.getPixelPointer (x, y))->set (pixel);
            const auto rest = (juce::uint8) (255 - pixel.getAlpha());
            reinterpret_cast<juce::PixelRGB*> (keep.getPixelPointer (x, y))->setARGB (255, rest, rest, rest);
        }
}
} // namespace LroUi
