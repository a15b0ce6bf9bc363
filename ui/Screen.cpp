#include "ui/Screen.h"

#include "engine/voice/PartialBank.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace LroUi
{
namespace
{
constexpr float lowHz = 30.0f;
constexpr float highHz = 12000.0f;
constexpr float ln400 = 5.9914646f; // ln (highHz / lowHz)
constexpr int ringMask = Lirondo4Processor::scopeSize - 1;

juce::Colour spectrumColour() { return juce::Colour (spectrumTeal).withAlpha (0.28f); }

// The plot inside the frame, in the screen's own coordinates.
struct Plot
{
    float width;  // W
    float bottom; // B
    float height; // H
    float scopeCentre;
    float scopeAmplitude;

    static constexpr float left = 12.0f;
    static constexpr float top = 12.0f;

    float x (float hz) const { return left + width * std::log (hz / lowHz) / ln400; }
};

Plot plotFor (float w, float h)
{
    const float innerW = juce::jmax (0.0f, w - 8.0f);
    const float innerH = juce::jmax (0.0f, h - 8.0f);
    const float bottom = innerH - 14.0f;
    return { innerW - 16.0f, bottom, bottom - Plot::top, (innerH - 18.0f) * 0.5f + 8.0f, (innerH - 18.0f) * 0.42f };
}

float ringAt (const Lirondo4Processor& processor, int index)
{
    return processor.scopeRing[index & ringMask].load (std::memory_order_relaxed);
}

void paintFrame (juce::Graphics& g, float w, float h)
{
    g.fillAll (juce::Colour (0xff1a0c05));
    g.setColour (juce::Colour (frameBrown));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 4.0f, 2.0f);
    g.setColour (juce::Colour (panelInk));
    g.fillRoundedRectangle (4.0f, 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f), 3.0f);
}

void paintGrid (juce::Graphics& g, const Plot& plot)
{
    for (const int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = plot.x ((float) hz);
        g.setColour (juce::Colour (0x40d4ad5f));
        g.fillRect (x, Plot::top, 1.0f, plot.height);
        g.setColour (juce::Colour (labelSand));
        const auto label = hz < 1000 ? juce::String (hz) : juce::String (hz / 1000) + "k";
        g.drawText (label, juce::Rectangle<float> (x - 20.0f, plot.bottom + 2.0f, 40.0f, 14.0f),
                    juce::Justification::centred, true);
    }
}

// Frame, ground and grid change only with the size and the display's pixel scale: they are painted
// once into a picture at that scale, and each paint starts the screen's picture from a copy of it.
void prepareGround (const Plot& plot, Screen& screen, float scale)
{
    const int w = screen.getWidth(), h = screen.getHeight();
    const int pixelsW = juce::jmax (1, juce::roundToInt ((float) w * scale));
    const int pixelsH = juce::jmax (1, juce::roundToInt ((float) h * scale));

    if (! screen.ground.isValid() || screen.ground.getWidth() != pixelsW || screen.ground.getHeight() != pixelsH)
    {
        screen.ground = juce::Image (juce::Image::RGB, pixelsW, pixelsH, false);
        screen.picture = juce::Image (juce::Image::RGB, pixelsW, pixelsH, false);
        {
            juce::Graphics pg (screen.ground);
            pg.addTransform (juce::AffineTransform::scale ((float) pixelsW / (float) juce::jmax (1, w),
                                                           (float) pixelsH / (float) juce::jmax (1, h)));
            paintFrame (pg, (float) w, (float) h);
            pg.setFont (monoFont (10.0f));
            paintGrid (pg, plot);
        }

        screen.groundUnderSpectrum = screen.ground.createCopy();
        juce::Graphics under (screen.groundUnderSpectrum);
        under.fillAll (spectrumColour());
    }
}

// The area under the spectrum, drawn straight into the picture over its ground (sx, sy: device pixels per unit).
void paintSpectrum (Screen& screen, const Plot& plot, float sx, float sy)
{
    auto& points = screen.spectrumOutline;
    points.clear();
    const auto add = [&points, sx, sy] (float x, float y) { points.push_back ({ x * sx, y * sy }); };
    add (Plot::left, plot.bottom);

    const auto sampleRate = (float) screen.processor.sampleRate;
    for (int p = 0; (float) p <= plot.width; p += 2)
    {
        const float hz = lowHz * std::exp ((float) p * ln400 / plot.width);
        const int bin = juce::jlimit (0, Screen::spectrumBins - 1,
                                      juce::roundToInt (hz * (float) Screen::fftSize / sampleRate));
        const float v = juce::jlimit (0.0f, 1.0f, (screen.spectrumDb[bin] + 100.0f) / 80.0f);
        add (Plot::left + (float) p, plot.bottom - v * plot.height);
    }
    add (Plot::left + plot.width, plot.bottom);

    auto& mask = screen.spectrumMask;
    if (mask.getWidth() != screen.picture.getWidth() || mask.getHeight() != screen.picture.getHeight())
        mask.setSize (screen.picture.getWidth(), screen.picture.getHeight());
    addPolygon (mask, points.data(), (int) points.size());
    // The spectrum is the first layer over the ground: where it covers a pixel fully, the pixel is the
    // ground's under the colour.
    const juce::Image::BitmapData data (screen.picture, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData under (screen.groundUnderSpectrum, juce::Image::BitmapData::readOnly);
    mask.blendInto (data, spectrumColour().getPixelARGB(), &under);
}

void paintHarmonics (juce::Graphics& g, const Plot& plot, float keyHz)
{
    g.setColour (juce::Colour (markerOrange));
    for (int n = 1; (float) n * keyHz < highHz; ++n)
    {
        g.setOpacity (n == 1 ? 1.0f : 0.7f);
        g.fillRect (plot.x ((float) n * keyHz) - 0.5f, Plot::top, n == 1 ? 2.0f : 1.2f, plot.height);
    }
}

// The partial bank exactly as a voice would build it for the note at velocity 0.8.
void paintStrikePartials (juce::Graphics& g, const Plot& plot, const float* values, const Lro::ShapeData& shape,
                          int note, float keyHz, double sampleRate)
{
    constexpr float velocity = 0.8f;
    const float pitch = Lro::overtonePitch (values, shape, note, keyHz, velocity, 0.0f);
    const float morph = juce::jlimit (0.0f, 1.0f,
                                      (values[Lro::Row::morphTime] <= 0.0f ? values[Lro::Row::morph] : 0.0f)
                                          + velocity * values[Lro::Row::velMorph]);
    float amps[Lro::maxPartials] {};
    float freqs[Lro::maxPartials] {};
    Lro::buildPartials (values, shape, amps, freqs, pitch, morph, (float) sampleRate);

    float maxAmp = 1e-6f;
    for (const float a : amps)
        maxAmp = juce::jmax (maxAmp, a);

    g.setColour (juce::Colour (partialPaper).withAlpha (0.55f));
    for (int i = 0; i < Lro::maxPartials; ++i)
    {
        if (amps[i] <= 0.0f || freqs[i] < lowHz || freqs[i] > highHz)
            continue;

        const float b = 0.85f * plot.height * amps[i] / maxAmp;
        g.fillRect (plot.x (freqs[i]) - 2.0f, plot.bottom - b, 4.0f, b);
    }
}

// The newest voice's delay lines, from the first rising zero crossing of line 0, on one scale.
// Returns the samples drawn, 0 when the window is too short to show.
int drawLineTraces (juce::Graphics& g, const Plot& plot, const Lro::DisplayBlock& block)
{
    const auto* first = block.lineWaves[0];
    const int n = juce::jlimit (0, Lro::displayMaxSamples, (int) block.sampleCount);
    const int lines = juce::jlimit (0, Lro::maxLines, (int) block.lineCount);
    const int searchEnd = juce::jmin ((int) (1.2f * block.period), n - 1);
    int start = 0;

    for (int i = 1; i < searchEnd; ++i)
        if (first[i - 1] < 0.0f && first[i] >= 0.0f)
        {
            start = i;
            break;
        }

    const int count = juce::jmin ((int) std::lround (3.0f * block.period), n - start - 1);
    if (count <= 7)
        return 0;

    float scale = 1e-4f;
    for (int j = 0; j < lines; ++j)
        for (int i = start; i < start + count; ++i)
            scale = juce::jmax (scale, std::abs (block.lineWaves[j][i]));

    const int divisor = (int) (1.5f * plot.width);
    const int step = divisor > 0 ? juce::jmax (1, count / divisor) : 1;
    constexpr juce::uint32 colours[] = { partialPaper, markerOrange, spectrumTeal };

    for (int j = 0; j < lines; ++j)
    {
        juce::Path trace;
        for (int k = 0; k <= count; k += step)
        {
            const juce::Point<float> point { Plot::left + (float) k * plot.width / (float) count,
                                             plot.scopeCentre - block.lineWaves[j][start + k] / scale * plot.scopeAmplitude };
            if (k == 0)
                trace.startNewSubPath (point);
            else
                trace.lineTo (point);
        }

        g.setColour (juce::Colour (colours[j]).withAlpha (j == 0 ? 0.95f : 0.8f));
        g.strokePath (trace, juce::PathStrokeType (j == 0 ? 1.8f : 1.4f, juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::butt));
    }

    return count;
}

// The output over the same number of samples, from a rising zero crossing about one period back.
void drawOutputTrace (juce::Graphics& g, const Plot& plot, const Lirondo4Processor& processor, int count, float period)
{
    const int P = outputTraceLookBack (count, period);
    const int base = processor.scopeWritePos.load (std::memory_order_relaxed) - count - P;
    int first = base - 2;

    for (int k = 1; k <= P; ++k)
        if (ringAt (processor, base - 3 + k) < 0.0f && ringAt (processor, base - 2 + k) >= 0.0f)
        {
            first = base - 2 + k;
            break;
        }

    float scale = 1e-4f;
    for (int m = 0; m < count; ++m)
        scale = juce::jmax (scale, std::abs (ringAt (processor, first + m)));

    juce::Path trace;
    trace.preallocateSpace (3 * (count + 2));
    for (int m = 0; m <= count; ++m)
    {
        const juce::Point<float> point { Plot::left + (float) m * plot.width / (float) count,
                                         plot.scopeCentre - ringAt (processor, first + m) / scale * plot.scopeAmplitude * 0.8f };
        if (m == 0)
            trace.startNewSubPath (point);
        else
            trace.lineTo (point);
    }

    const float dashes[] = { 3.0f, 3.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, trace, dashes, 2);
    g.setColour (juce::Colour (textCream).withAlpha (0.55f));
    g.fillPath (dashed);
}

// Every pixel's alpha times 0.7, exactly as multiplyAllAlphas does it: each premultiplied byte
// becomes byte x 179 / 256.
void fadeTraces (juce::Image& traces)
{
    const juce::Image::BitmapData data (traces, juce::Image::BitmapData::readWrite);
    const int bytes = data.width * data.pixelStride;
    for (int y = 0; y < data.height; ++y)
    {
        auto* line = data.getLinePointer (y);
        for (int i = 0; i < bytes; ++i)
            line[i] = (juce::uint8) ((line[i] * 179u) >> 8);
    }
}

// Draws the traces over the picture, pixel for pixel. Where one is a pixel of the other this is the
// image draw's blend done a row at a time: the row's premultiplied colours and 255 - alphas are laid out
// as the picture's bytes, then every byte gets colour + below x (256 - alpha) / 256. Rows without a
// trace are passed over. Otherwise the draw is left to the renderer.
void drawTraces (juce::Graphics& g, const juce::Image& traces, juce::Image& picture)
{
    if (picture.getBounds() != traces.getBounds() || ! picture.isRGB() || ! traces.isARGB())
    {
        g.drawImageTransformed (traces, juce::AffineTransform());
        return;
    }

    const juce::Image::BitmapData source (traces, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (picture, juce::Image::BitmapData::readWrite);
    const int stride = dest.pixelStride;
    const int bytes = source.width * stride;
    juce::HeapBlock<juce::uint8> colour ((size_t) bytes, true), keep ((size_t) bytes, true);

    for (int y = 0; y < source.height; ++y)
    {
        const auto* from = reinterpret_cast<const juce::uint32*> (source.getLinePointer (y));
        juce::uint32 any = 0;
        for (int x = 0; x < source.width; ++x)
            any |= from[x];
        if (any == 0)
            continue;

        for (int x = 0; x < source.width; ++x)
        {
            const auto& pixel = *reinterpret_cast<const juce::PixelARGB*> (from + x);
            auto* c = reinterpret_cast<juce::PixelRGB*> (colour.get() + x * stride);
            c->set (pixel);
            const auto rest = (juce::uint8) (255 - pixel.getAlpha());
            reinterpret_cast<juce::PixelRGB*> (keep.get() + x * stride)->setARGB (255, rest, rest, rest);
        }

        auto* to = dest.getLinePointer (y);
        for (int i = 0; i < bytes; ++i)
        {
            const unsigned v = colour[i] + ((to[i] * (keep[i] + 1u)) >> 8);
            to[i] = (juce::uint8) (v > 255u ? 255u : v);
        }
    }
}

// The traces live in an image of their own that fades at every paint; new ones are added only while a
// note is shown. A new size starts a new, empty image. Once every old trace has faded to nothing the
// image is left alone until the next one.
void paintScope (juce::Graphics& g, const Plot& plot, Screen& screen)
{
    auto& image = screen.scopeImage;
    const int w = screen.getWidth();
    const int h = screen.getHeight();
    if (! image.isValid() || image.getWidth() != w || image.getHeight() != h)
    {
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        screen.fadesSinceTrace = Screen::fadesToClear;
    }

    bool traced = false;
    if (screen.fadesSinceTrace < Screen::fadesToClear || screen.noteShown)
        fadeTraces (image);

    if (screen.noteShown && screen.displayCopy.lineCount > 0)
    {
        juce::Graphics traces (image);
        const int count = drawLineTraces (traces, plot, screen.displayCopy);
        if (count > 0)
        {
            drawOutputTrace (traces, plot, screen.processor, count, screen.displayCopy.period);
            traced = true;
        }
    }

    if (traced)
        screen.fadesSinceTrace = 0;
    else if (screen.fadesSinceTrace < Screen::fadesToClear)
        ++screen.fadesSinceTrace;
    else
        return; // nothing left to show

    drawTraces (g, image, screen.picture);
}

// Levels at or below -100 dB lie on the plot's bottom line: such a spectrum shows nothing.
bool spectrumShows (const float* spectrumDb)
{
    return std::any_of (spectrumDb, spectrumDb + Screen::spectrumBins, [] (float db) { return db > -100.0f; });
}
} // namespace

bool Screen::pictureChanged() const
{
    if (noteShown || fadesSinceTrace < fadesToClear || lastNote != paintedNote || paintedSpectrum
        || spectrumShows (spectrumDb))
        return true;

    for (int row = 0; row < Lro::numParams; ++row)
        if (processor.paramValues[row]->load() != paintedValues[row])
            return true;

    const Lro::ShapeData shape = processor.copySharedShape();
    return std::memcmp (&shape, &paintedShape, sizeof (paintedShape)) != 0;
}

// The window reaches count + P + 2 samples back from the write position.
int outputTraceLookBack (int count, float period)
{
    return juce::jmin ((int) period, Lirondo4Processor::scopeSize - 3 - count);
}

Screen::Screen (Lirondo4Processor& processorToShow) : processor (processorToShow)
{
    // A floor, not 0 dB: the first paints would otherwise fill the whole plot.
    std::fill (std::begin (spectrumDb), std::end (spectrumDb), silentDb);
    setOpaque (true);
}

Screen::~Screen() = default;

void Screen::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto plot = plotFor (w, h);
    const float keyHz = 440.0f * std::pow (2.0f, (float) (lastNote - 69) / 12.0f);

    // Everything is drawn into the screen's own picture at the display's resolution, then copied.
    prepareGround (plot, *this, g.getInternalContext().getPhysicalPixelScaleFactor());
    {
        juce::Graphics pg (picture);
        pg.drawImageAt (ground, 0, 0);
        const float sx = (float) picture.getWidth() / juce::jmax (1.0f, w);
        const float sy = (float) picture.getHeight() / juce::jmax (1.0f, h);
        pg.addTransform (juce::AffineTransform::scale (sx, sy));

        paintSpectrum (*this, plot, sx, sy);
        paintHarmonics (pg, plot, keyHz);
        // What this paint shows of the sound, kept so that the timer can tell when the next one would differ.
        for (int row = 0; row < Lro::numParams; ++row)
            paintedValues[row] = processor.paramValues[row]->load();
        paintedShape = processor.copySharedShape();
        paintedNote = lastNote;
        paintedSpectrum = spectrumShows (spectrumDb);

        paintStrikePartials (pg, plot, paintedValues, paintedShape, lastNote, keyHz, processor.sampleRate);
        paintScope (pg, plot, *this);
    }

    g.drawImage (picture, { 0.0f, 0.0f, w, h });
}
} // namespace LroUi
