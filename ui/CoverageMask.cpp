#include "ui/CoverageMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LroUi
{
namespace
{
// The area under the clamped ramp: integral of clamp (u, 0, 1) from 0 to u, without branches.
inline float rampArea (float u)
{
    const float v = juce::jlimit (0.0f, 1.0f, u);
    return 0.5f * v * v + juce::jmax (0.0f, u - 1.0f);
}

inline int floorToInt (float x)
{
    const int i = (int) x;
    return i - (x < (float) i ? 1 : 0);
}

} // namespace

void CoverageMask::setSize (int newWidth, int newHeight)
{
    width = juce::jmax (0, newWidth);
    height = juce::jmax (0, newHeight);
    stride = width + 2;
    wordsPerRow = (stride + 63) / 64;
    cells.assign ((size_t) (stride * bandRows), 0.0f);
    touched.assign ((size_t) (wordsPerRow * bandRows), 0);
    edges.clear();
}

void CoverageMask::addEdge (float x0, float y0, float x1, float y1)
{
    if (y0 == y1 || ! (std::isfinite (x0) && std::isfinite (y0) && std::isfinite (x1) && std::isfinite (y1)))
        return;

    float direction = 1.0f;
    if (y0 > y1)
    {
        std::swap (x0, x1);
        std::swap (y0, y1);
        direction = -1.0f;
    }

    if (y1 <= 0.0f || y0 >= (float) height || (x0 >= (float) width && x1 >= (float) width))
        return;

    edges.push_back ({ x0, y0, x1, y1, direction });
}

// The rows of the edge from top up to end (a band), into the band's cells.
void CoverageMask::rasterise (const Edge& edge, int top, int end)
{
    const float from = juce::jmax (edge.y0, (float) top);
    const float to = juce::jmin (edge.y1, (float) end);
    if (from >= to)
        return;

    const float slope = (edge.x1 - edge.x0) / (edge.y1 - edge.y0);
    int row = floorToInt (from);
    float y = from;
    float x = edge.x0 + (y - edge.y0) * slope;

    while (y < to)
    {
        const float next = juce::jmin ((float) (row + 1), to);
        const float nextX = next == edge.y1 ? edge.x1 : edge.x0 + (next - edge.y0) * slope;
        addCells (row - top, x, nextX, edge.direction * (next - y));
        y = next;
        x = nextX;
        ++row;
    }
}

// The part of an edge inside one row, from x0 to x1, covering `cover` of the row's height: a pixel's
// coverage is the share of that height for which the edge lies to its left, and each cell holds the
// change of coverage from the pixel before.
void CoverageMask::addCells (int bandRow, float x0, float x1, float cover)
{
    auto* line = cells.data() + (size_t) (bandRow * stride);
    auto* bits = touched.data() + (size_t) (bandRow * wordsPerRow);
    const auto add = [line, bits] (int column, float amount)
    {
        line[column] += amount;
        bits[column >> 6] |= juce::uint64 { 1 } << (column & 63);
    };
    const float lo = juce::jmin (x0, x1), hi = juce::jmax (x0, x1);
    if (lo >= (float) width)
        return;
    if (hi <= 0.0f)
    {
        add (0, cover);
        return;
    }

    const int first = floorToInt (lo);
    const int beyond = -floorToInt (-hi); // the column boundary at or right of hi
    if (first >= 0 && beyond <= first + 1)
    {
        // Inside one column the coverage is the share of the column right of the piece's middle.
        const float leftShare = 0.5f * (lo + hi) - (float) first;
        add (first, cover * (1.0f - leftShare));
        add (first + 1, cover * leftShare);
        return;
    }

    const float perUnit = cover / (hi - lo);
    if (first >= 0 && beyond <= width)
    {
        // Across several columns: a triangle in the first and the last, even steps between.
        const float firstPart = lo - (float) first;
        const float lastPart = hi - (float) (beyond - 1);
        const float a0 = 0.5f * (1.0f - firstPart) * (1.0f - firstPart);
        const float am = 0.5f * lastPart * lastPart;
        add (first, perUnit * a0);
        if (beyond == first + 2)
        {
            add (first + 1, cover - perUnit * (a0 + am));
        }
        else
        {
            const float a1 = 1.5f - firstPart;
            add (first + 1, perUnit * (a1 - a0));
            for (int c = first + 2; c < beyond - 1; ++c)
                add (c, perUnit);
            const float a2 = a1 + (float) (beyond - first - 3);
            add (beyond - 1, cover - perUnit * (a2 + am));
        }
        add (beyond, perUnit * am);
        return;
    }

    // Reaching past the left or right border: pixel c's coverage is perUnit x (the ramp's area up to
    // c + 1), whatever lies left of the first pixel lands on it.
    const int end = juce::jmin (beyond, width);
    float before = 0.0f;
    for (int c = juce::jmax (first, 0); c <= end; ++c)
    {
        const float t = (float) (c + 1);
        const float covered = perUnit * (rampArea (t - lo) - rampArea (t - hi));
        add (c, covered - before);
        before = covered;
    }
}

// One band of rows: every edge that reaches it adds its cells, then each row is swept from left to
// right, a pixel's coverage being the running sum of its row's cells.
template <typename Pixel>
void CoverageMask::blendBand (int top, int rows, const juce::Image::BitmapData& image, juce::PixelARGB colour,
                              const juce::Image::BitmapData* blended)
{
    const auto levelOf = [] (float sum) { return juce::jmin (255, (int) (std::abs (sum) * 255.0f + 0.5f)); };

    for (int r = 0; r < rows; ++r)
    {
        const int y = top + r;
        auto* line = cells.data() + (size_t) (r * stride);
        auto* bits = touched.data() + (size_t) (r * wordsPerRow);
        auto* pixels = image.getLinePointer (y);
        const auto pixelAt = [&] (int x) { return reinterpret_cast<Pixel*> (pixels + x * image.pixelStride); };
        float sum = 0.0f;

        // A run of pixels between touched cells has one coverage.
        const auto blendRun = [&] (int from, int to)
        {
            const int level = levelOf (sum);
            if (level == 0 || to <= from)
                return;
            if (level >= 255 && blended != nullptr)
            {
                std::memcpy (pixelAt (from), blended->getPixelPointer (from, y), (size_t) ((to - from) * image.pixelStride));
                return;
            }
            auto p = colour;
            if (level < 255)
                p.multiplyAlpha (level);
            for (int x = from; x < to; ++x)
                pixelAt (x)->blend (p);
        };

        int next = 0; // the first pixel not yet blended
        for (int word = 0; word < wordsPerRow; ++word)
        {
            for (auto set = bits[word]; set != 0; set &= set - 1)
            {
                const int column = word * 64 + (int) __builtin_ctzll (set);
                blendRun (next, juce::jmin (column, width));

                sum += line[column];
                line[column] = 0.0f;
                if (column < width)
                    if (const int level = levelOf (sum); level > 0)
                    {
                        if (level >= 255)
                            pixelAt (column)->blend (colour);
                        else
                            pixelAt (column)->blend (colour, (juce::uint32) level);
                    }
                next = column + 1;
            }
            bits[word] = 0;
        }

        blendRun (next, width);
    }
}

void CoverageMask::blendInto (const juce::Image::BitmapData& image, juce::PixelARGB colour,
                              const juce::Image::BitmapData* blended)
{
    jassert (image.width == width && image.height == height);
    jassert (blended == nullptr
             || (blended->width == width && blended->height == height && blended->pixelFormat == image.pixelFormat));
    const bool argb = image.pixelFormat == juce::Image::ARGB;
    jassert (argb || image.pixelFormat == juce::Image::RGB);

    if (! edges.empty())
    {
        // Edges sorted by their top: each band takes those that start above its end, and keeps them
        // only while they reach further down.
        std::sort (edges.begin(), edges.end(), [] (const Edge& a, const Edge& b) { return a.y0 < b.y0; });
        active.clear();
        size_t nextEdge = 0;
        const int firstBand = juce::jmax (0, floorToInt (edges.front().y0)) / bandRows;

        for (int top = firstBand * bandRows; top < height && (nextEdge < edges.size() || ! active.empty()); top += bandRows)
        {
            const int end = juce::jmin (height, top + bandRows);
            while (nextEdge < edges.size() && edges[nextEdge].y0 < (float) end)
                active.push_back (edges[nextEdge++]);

            for (const auto& edge : active)
                rasterise (edge, top, end);
            active.erase (std::remove_if (active.begin(), active.end(), [end] (const Edge& e) { return e.y1 <= (float) end; }),
                          active.end());

            if (argb)
                blendBand<juce::PixelARGB> (top, end - top, image, colour, blended);
            else
                blendBand<juce::PixelRGB> (top, end - top, image, colour, blended);
        }
    }
    edges.clear();
}

void addPolygon (CoverageMask& mask, const juce::Point<float>* points, int count)
{
    if (count < 3)
        return;

    for (int i = 0; i < count; ++i)
    {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % count];
        mask.addEdge (a.x, a.y, b.x, b.y);
    }
}
} // namespace LroUi
