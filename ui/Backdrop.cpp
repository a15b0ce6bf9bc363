#include "ui/Backdrop.h"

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
                      const std::function<void (juce::Graphics&)>& paintOverlay)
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

    composeMovedStrips();

    // Pixel for pixel onto the device. As a fill, the copy goes straight through a clip made of many
    // rectangles (the strips that moved), where an image draw would first build an edge table of it.
    const juce::Graphics::ScopedSaveState state (g);
    g.setFillType (juce::FillType (composed, juce::AffineTransform::scale (1.0f / scale)));
    g.fillRect (0, 0, canvasWidth, canvasHeight);
}

// Device pixels throughout. Row by row, so that the picture and the overlay are read and written in
// the order they lie in memory (strip by strip, every row would land on another page).
void Backdrop::composeMovedStrips()
{
    struct Column
    {
        int left, right, sourceY;
    };
    std::array<Column, stripCount> moved;
    int count = 0;

    for (int strip = 0; strip < stripCount; ++strip)
    {
        if (composedValid && composedPixels[(size_t) strip] == wantedPixels[(size_t) strip])
            continue;

        composedPixels[(size_t) strip] = wantedPixels[(size_t) strip];
        const int left = stripColumn (strip);
        const int right = stripColumn (strip + 1);
        if (right <= left)
            continue;

        // Neighbours that move by the same amount form one column.
        const int sourceY = -wantedPixels[(size_t) strip];
        if (count > 0 && moved[(size_t) count - 1].right == left && moved[(size_t) count - 1].sourceY == sourceY)
            moved[(size_t) count - 1].right = right;
        else
            moved[(size_t) count++] = { left, right, sourceY };
    }
    composedValid = true;
    if (count == 0)
        return;

    const juce::Image::BitmapData wood (woodPixels, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData colour (overlayColour, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData keep (overlayKeep, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData picture (composed, juce::Image::BitmapData::readWrite);
    jassert (wood.pixelFormat == picture.pixelFormat && wood.pixelStride == picture.pixelStride);

    const int stride = picture.pixelStride;
    for (int y = 0; y < picture.height; ++y)
    {
        auto* to = picture.getLinePointer (y);
        const auto* colourLine = colour.getLinePointer (y);
        const auto* keepLine = keep.getLinePointer (y);

        for (int c = 0; c < count; ++c)
        {
            const auto& column = moved[(size_t) c];
            const int right = juce::jmin (column.right, wood.width);
            const int sourceRow = juce::jlimit (0, wood.height - 1, column.sourceY + y);
            if (right <= column.left)
                continue;

            const int first = column.left * stride;
            const int bytes = (right - column.left) * stride;
            std::memcpy (to + first, wood.getLinePointer (sourceRow) + first, (size_t) bytes);

            // The overlay over it, byte for byte as a pixel blend does it: colour + below x (256 - alpha) / 256.
            auto* d = to + first;
            const auto* add = colourLine + first;
            const auto* k = keepLine + first;
            for (int i = 0; i < bytes; ++i)
            {
                const unsigned v = add[i] + ((d[i] * (k[i] + 1u)) >> 8);
                d[i] = (juce::uint8) (v > 255u ? 255u : v);
            }
        }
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
