#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace LroUi
{
// Antialiased coverage of polygons over an area of pixels, for the screen's spectrum: each
// edge adds its signed area to the cells it crosses, and a row's running sum is then every pixel's
// coverage (its magnitude, at most 1: the non-zero rule, as the renderer's edge tables apply it). The
// edges are kept until the blend, which works through the area in bands of a few rows, so that the
// cells stay in the cache; only the cells that edges touched are visited one by one, and the runs
// between them are filled whole.
class CoverageMask
{
public:
    // An empty mask over width x height pixels.
    void setSize (int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // One edge of a closed outline, in pixel coordinates; whatever lies outside the area is clipped
    // (left of it, an edge still covers the pixels to its right).
    void addEdge (float x0, float y0, float x1, float y1);

    // Blends colour (premultiplied) over the image at the coverage of every pixel, exactly as the
    // renderer blends a solid fill at a given coverage level, and leaves the mask empty. The image has
    // the mask's size. Where given, runs of fully covered pixels are copied from `blended` instead, an
    // image of the same layout that already holds the colour blended over what the image holds.
    void blendInto (const juce::Image::BitmapData& image, juce::PixelARGB colour,
                    const juce::Image::BitmapData* blended = nullptr);

private:
    struct Edge
    {
        float x0, y0, x1, y1; // y0 < y1
        float direction;
    };

    static constexpr int bandRows = 16;

    template <typename Pixel>
    void blendBand (int top, int rows, const juce::Image::BitmapData& image, juce::PixelARGB colour,
                    const juce::Image::BitmapData* blended);
    void rasterise (const Edge& edge, int top, int end);
    void addCells (int bandRow, float x0, float x1, float cover);

    int width = 0, height = 0;
    int stride = 0;      // cells per band row: one beyond the last pixel, for edges at the right border
    int wordsPerRow = 0; // of the touched-cell bits
    std::vector<Edge> edges, active; // all of them; those reaching the band being blended
    std::vector<float> cells;          // one band
    std::vector<juce::uint64> touched; // one band
};

// The closed polygon through the points.
void addPolygon (CoverageMask& mask, const juce::Point<float>* points, int count);
} // namespace LroUi
