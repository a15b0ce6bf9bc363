// Paints the editor's two pictures and writes them into a folder:
//   lirondo4_artwork <folder>   ->  <folder>/wood.jpg (1200 x 800), <folder>/logo.png (1470 x 408)
// Everything is drawn here from a fixed seed, so a rerun on the same machine writes the same bytes.
// The word mark is set in Liberation Sans Narrow Bold (SIL Open Font Licence); the program refuses to
// run when that face is not installed rather than set the mark in a fallback face.

#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr juce::int64 seed = 0x4c524f34; // "LRO4"

// Smooth value noise on a lattice of random values, wrapped every `period` cells.
class ValueNoise
{
public:
    ValueNoise (juce::Random& random, int periodToUse) : period (periodToUse), lattice ((size_t) (period * period))
    {
        for (auto& v : lattice)
            v = random.nextFloat();
    }

    float at (float x, float y) const
    {
        const float fx = std::floor (x), fy = std::floor (y);
        const int ix = (int) fx, iy = (int) fy;
        const float tx = smooth (x - fx), ty = smooth (y - fy);
        const float top = juce::jmap (tx, cell (ix, iy), cell (ix + 1, iy));
        const float bottom = juce::jmap (tx, cell (ix, iy + 1), cell (ix + 1, iy + 1));
        return juce::jmap (ty, top, bottom);
    }

    // Octaves of noise, each twice as fine and half as strong; about 0..1.
    float fractal (float x, float y, int octaves) const
    {
        float sum = 0.0f, weight = 0.5f, norm = 0.0f;
        for (int o = 0; o < octaves; ++o)
        {
            sum += weight * at (x, y);
            norm += weight;
            x *= 2.0f;
            y *= 2.0f;
            weight *= 0.5f;
        }
        return sum / norm;
    }

private:
    static float smooth (float t) { return t * t * (3.0f - 2.0f * t); }

    float cell (int x, int y) const
    {
        const int wx = ((x % period) + period) % period;
        const int wy = ((y % period) + period) % period;
        return lattice[(size_t) (wy * period + wx)];
    }

    int period;
    std::vector<float> lattice;
};

juce::Colour mix (juce::Colour a, juce::Colour b, float t) { return a.interpolatedWith (b, juce::jlimit (0.0f, 1.0f, t)); }

// Dark stained plank: growth rings running along the width, bent by slow noise, with fine fibres
// and a few darker streaks.
juce::Image paintWood (juce::Random& random)
{
    constexpr int width = 1200, height = 800;
    const ValueNoise bend (random, 64), fibre (random, 256), streaks (random, 64);
    const juce::Colour early (0xff5e3014), late (0xff2a1307), deep (0xff180a03), glow (0xff7c4620);

    juce::Image wood (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (wood, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float fx = (float) x, fy = (float) y;
            const float warp = 46.0f * bend.fractal (fx / 420.0f, fy / 160.0f, 4) + 9.0f * bend.fractal (fx / 90.0f, fy / 40.0f, 3);
            const float ring = (fy + warp) / 11.5f;
            const float phase = ring - std::floor (ring);
            // Early wood is wide and light, late wood a narrow dark band.
            const float band = std::pow (std::sin (phase * juce::MathConstants<float>::pi), 0.6f);
            const float grain = fibre.fractal (fx / 3.0f, fy / 0.9f, 2);
            const float streak = streaks.fractal (fx / 260.0f, fy / 14.0f, 3);

            auto colour = mix (late, early, band);
            colour = mix (colour, glow, 0.35f * (grain - 0.35f));
            colour = mix (colour, deep, 0.9f * juce::jmax (0.0f, streak - 0.55f) + 0.25f * (1.0f - grain));
            pixels.setPixelColour (x, y, colour);
        }

    return wood;
}

bool hasNarrowBold()
{
    const juce::Font font ("Liberation Sans Narrow", "Bold", 100.0f);
    const auto typeface = font.getTypefacePtr();
    return typeface != nullptr && typeface->getName() == "Liberation Sans Narrow" && typeface->getStyle() == "Bold";
}

// The word mark: gold letters with a dark rim and a soft drop shadow on a transparent ground.
juce::Image paintLogo()
{
    constexpr int width = 1470, height = 408;
    juce::Image logo (juce::Image::ARGB, width, height, true);
    juce::Graphics g (logo);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font ("Liberation Sans Narrow", "Bold", 360.0f), "Lirondo4", 0.0f, 0.0f);
    juce::Path letters;
    glyphs.createPath (letters);
    const auto margin = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (30.0f, 34.0f);
    letters.applyTransform (letters.getTransformToScaleToFit (margin, true));

    const auto box = letters.getBounds();
    juce::DropShadow (juce::Colour (0xc0000000), 18, { 6, 10 }).drawForPath (g, letters);

    juce::ColourGradient gold (juce::Colour (0xfff6e3a8), 0.0f, box.getY(), juce::Colour (0xff8a5f1f), 0.0f,
                               box.getBottom(), false);
    gold.addColour (0.45, juce::Colour (0xffd4ad5f));
    gold.addColour (0.55, juce::Colour (0xffb88a3c));
    g.setGradientFill (gold);
    g.fillPath (letters);

    g.setColour (juce::Colour (0xff2a1806));
    g.strokePath (letters, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved));

    // A fine bright line inside the rim catches the light from above.
    g.saveState();
    g.reduceClipRegion (letters);
    g.setColour (juce::Colour (0x70fff0c8));
    g.strokePath (letters, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 3.0f));
    g.restoreState();

    return logo;
}

bool write (const juce::Image& image, juce::ImageFileFormat& format, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && format.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc != 2)
    {
        std::cerr << "usage: lirondo4_artwork <folder>" << std::endl;
        return 2;
    }

    if (! hasNarrowBold())
    {
        std::cerr << "Liberation Sans Narrow Bold is not installed (fonts-liberation)" << std::endl;
        return 1;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::Random random (seed);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.88f);
    juce::PNGImageFormat png;

    const bool ok = write (paintWood (random), jpeg, folder.getChildFile ("wood.jpg"))
                    && write (paintLogo(), png, folder.getChildFile ("logo.png"));

    std::cout << (ok ? "wrote " : "could not write ") << folder.getFullPathName() << "/wood.jpg, logo.png" << std::endl;
    return ok ? 0 : 1;
}
