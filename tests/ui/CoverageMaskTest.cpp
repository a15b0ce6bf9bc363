// The screen fills the area under its spectrum with its own coverage mask instead of the renderer's
// path fill: the pixels must be the renderer's, within a little rounding, also where the shape runs
// past the image's borders, and the copy of fully covered runs must equal blending them.

#include "ui/CoverageMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Points = std::vector<juce::Point<float>>;

constexpr int width = 240, height = 90;
const auto fillColour = juce::Colour (0xff2ec4b6).withAlpha (0.28f);

juce::Image groundImage (juce::Image::PixelFormat format)
{
    juce::Image image (format, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill ({ juce::Colour (0xff1a0c05), 0.0f, 0.0f, juce::Colour (0xffd4ad5f), (float) width, (float) height, false });
    g.fillAll();
    return image;
}

juce::Image filledByTheRenderer (const Points& points, juce::Image::PixelFormat format)
{
    auto image = groundImage (format);
    juce::Path path;
    path.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);
    path.closeSubPath();
    juce::Graphics g (image);
    g.setColour (fillColour);
    g.fillPath (path);
    return image;
}

juce::Image filledByTheMask (const Points& points, juce::Image::PixelFormat format, bool copyFullRuns)
{
    auto image = groundImage (format);
    auto under = groundImage (format);
    {
        juce::Graphics g (under);
        g.fillAll (fillColour);
    }

    LroUi::CoverageMask mask;
    mask.setSize (width, height);
    LroUi::addPolygon (mask, points.data(), (int) points.size());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData full (under, juce::Image::BitmapData::readOnly);
    mask.blendInto (data, fillColour.getPixelARGB(), copyFullRuns ? &full : nullptr);
    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const int d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                 p.getAlpha() - q.getAlpha() })
                largest = std::max (largest, std::abs (d));
        }
    return largest;
}

// A spectrum's outline: from the bottom left along a jagged curve every 2 pixels, back to the bottom.
Points spectrumOutline (float left, float right, float bottom, float top)
{
    Points points { { left, bottom } };
    for (float x = left; x <= right; x += 2.0f)
    {
        const float level = 0.5f + 0.45f * std::sin (x * 0.09f) * std::cos (x * 0.023f);
        points.push_back ({ x, bottom - level * (bottom - top) });
    }
    points.push_back ({ right, bottom });
    return points;
}

struct Shape
{
    const char* name;
    Points points;
};

std::vector<Shape> shapes()
{
    return {
        { "spectrum inside", spectrumOutline (12.0f, 228.0f, 80.0f, 8.0f) },
        { "spectrum past every border", spectrumOutline (-30.5f, 270.3f, 120.0f, -20.0f) },
        { "thin sliver", { { 10.2f, 40.1f }, { 230.7f, 41.3f }, { 230.7f, 41.9f }, { 10.2f, 40.6f } } },
        { "steep spikes",
          { { 20.0f, 85.0f }, { 40.3f, 2.0f }, { 41.1f, 85.0f }, { 60.0f, 1.2f }, { 60.4f, 85.0f } } },
        // Two loops that overlap with the same winding: counted once, as the non-zero rule does.
        { "overlapping loops",
          { { 30.0f, 10.0f }, { 150.0f, 10.0f }, { 150.0f, 70.0f }, { 90.5f, 70.0f }, { 90.5f, 30.0f },
            { 200.0f, 30.0f }, { 200.0f, 80.0f }, { 30.0f, 80.0f } } },
    };
}

// The renderer's edge tables place each edge at whole 256ths of a pixel and take shallow edges in
// upright steps; the mask takes the exact area. On a fill at 0.28 that differs by a few units where an
// edge runs flat across a pixel.
TEST (CoverageMask, FillsPolygonsAsTheRendererDoes)
{
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const auto& shape : shapes())
        {
            const auto expected = filledByTheRenderer (shape.points, format);
            EXPECT_LE (largestDifference (filledByTheMask (shape.points, format, false), expected), 6)
                << shape.name << (format == juce::Image::RGB ? " on RGB" : " on ARGB");
        }
}

TEST (CoverageMask, CopyingFullRunsGivesTheBlendedPixels)
{
    for (const auto& shape : shapes())
        EXPECT_EQ (largestDifference (filledByTheMask (shape.points, juce::Image::RGB, true),
                                      filledByTheMask (shape.points, juce::Image::RGB, false)),
                   0)
            << shape.name;
}

TEST (CoverageMask, CoversPixelsByTheirShareOfTheShape)
{
    // A rectangle from x = 10.5 to 20.25 and y = 5.25 to 9: its border pixels are covered by the share
    // of them inside it, the inside fully, nothing outside, and the mask is empty afterwards.
    juce::Image image (juce::Image::ARGB, width, height, true);
    LroUi::CoverageMask mask;
    mask.setSize (width, height);
    const Points box { { 10.5f, 5.25f }, { 20.25f, 5.25f }, { 20.25f, 9.0f }, { 10.5f, 9.0f } };
    LroUi::addPolygon (mask, box.data(), (int) box.size());
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        mask.blendInto (data, juce::PixelARGB (255, 255, 255, 255));
    }

    const auto alphaAt = [&image] (int x, int y) { return (int) image.getPixelAt (x, y).getAlpha(); };
    EXPECT_EQ (alphaAt (15, 7), 255);
    EXPECT_NEAR (alphaAt (10, 7), 128, 2);      // half a column
    EXPECT_NEAR (alphaAt (20, 7), 64, 2);       // a quarter of a column
    EXPECT_NEAR (alphaAt (15, 5), 191, 2);      // three quarters of a row
    EXPECT_NEAR (alphaAt (10, 5), 96, 2);       // half by three quarters
    EXPECT_EQ (alphaAt (15, 9), 0);
    EXPECT_EQ (alphaAt (9, 7), 0);
    EXPECT_EQ (alphaAt (21, 7), 0);

    // Nothing is left over for the next fill.
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        mask.blendInto (data, juce::PixelARGB (255, 0, 0, 0));
    }
    EXPECT_EQ (image.getPixelAt (15, 7).getRed(), 255);
}

TEST (CoverageMask, ShapesWhollyOutsideLeaveTheImageAlone)
{
    const auto ground = groundImage (juce::Image::RGB);
    for (const auto& outside : { Points { { -50.0f, 10.0f }, { -5.0f, 10.0f }, { -5.0f, 40.0f } },
                                 Points { { 250.0f, 10.0f }, { 300.0f, 10.0f }, { 300.0f, 40.0f } },
                                 Points { { 10.0f, -40.0f }, { 50.0f, -40.0f }, { 50.0f, -1.0f } },
                                 Points { { 10.0f, 95.0f }, { 50.0f, 95.0f }, { 50.0f, 140.0f } } })
        EXPECT_EQ (largestDifference (filledByTheMask (outside, juce::Image::RGB, false), ground), 0);
}
} // namespace
