#include "ui/Lirondo4Editor.h"

#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"

#include <cmath>

static_assert (LroUi::Backdrop::canvasWidth == Lirondo4Editor::logicalWidth
               && LroUi::Backdrop::canvasHeight == Lirondo4Editor::logicalHeight);

namespace
{
constexpr auto leftCentred = juce::Justification::centredLeft;

// The layers above the wood that stay still from frame to frame: the shading, its glow at the top.
void paintShading (juce::Graphics& g)
{
    const auto canvas = juce::Rectangle<float> (0.0f, 0.0f, (float) Lirondo4Editor::logicalWidth,
                                                (float) Lirondo4Editor::logicalHeight);
    g.setGradientFill ({ juce::Colour (0x80301204), 0.0f, 0.0f, juce::Colour (0xb31a0902), 0.0f, canvas.getHeight(), false });
    g.fillRect (canvas);
    // Below 162.8 units the glow is fully transparent: only its rows are filled.
    g.setGradientFill ({ juce::Colour (0x1affdcaa), 0.0f, 0.0f, juce::Colour (0x00ffdcaa), 0.0f, 162.8f, false });
    g.fillRect (canvas.withHeight (163.0f));
}

const juce::Rectangle<float> meter (876.0f, 26.0f, 168.0f, 8.0f);

// The peak meter's well and frame stay still; its bar moves.
void paintMeterFrame (juce::Graphics& g)
{
    g.setColour (juce::Colour (LroUi::panelInk));
    g.fillRoundedRectangle (meter, 3.0f);
    g.setColour (juce::Colour (LroUi::frameBrown));
    g.drawRoundedRectangle (meter, 3.0f, 1.0f);
}

void paintMeterBar (juce::Graphics& g, float peak)
{
    const float width = peak < 0.0f ? 0.0f : juce::jmin (peak, 1.0f) * meter.getWidth();
    g.setColour (juce::Colour (peak > 0.89f ? 0xffff5b3a : LroUi::ledAmber));
    g.fillRoundedRectangle (meter.withWidth (width), 3.0f);
}

void paintPanel (juce::Graphics& g, const Lirondo4Editor::SectionBox& section)
{
    const auto x = (float) section.x;
    const auto y = (float) section.y;
    const auto w = (float) section.width;
    const auto h = (float) section.height;

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (x, y + 2.0f, w, h, 9.0f);
    g.setColour (juce::Colour (0x38000000));
    g.fillRoundedRectangle (x, y, w, h, 9.0f);
    g.setColour (juce::Colour (0x2e000000));
    g.fillRect (x + 10.0f, y + 58.0f, juce::jmax (0.0f, w - 20.0f), juce::jmax (0.0f, juce::jmax (0.0f, h - 58.0f) - 12.0f));
    g.setColour (juce::Colour (0xe6140803));
    g.drawRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 8.0f, 2.0f);
    g.setColour (juce::Colour (0x1affd296));
    g.drawRoundedRectangle (x + 3.0f, y + 3.0f, juce::jmax (0.0f, w - 6.0f), juce::jmax (0.0f, h - 6.0f), 6.5f, 1.0f);

    // The title sits between a short dash and a rule that runs on to 12 units before the right edge.
    const auto headingFont = LroUi::uiFont (11.5f);
    const float t = 1.24f * headingFont.getStringWidthFloat (section.name.toUpperCase());
    g.setColour (juce::Colour (LroUi::hairlineGold));
    g.fillRect (x + 12.0f, y + 14.0f, 10.0f, 1.0f);
    g.fillRect (x + 32.0f + t, y + 14.0f, w - 44.0f - t, 1.0f);
    LroUi::drawLabel (g, section.name, { x + 26.0f, y + 6.0f, juce::jmax (0.0f, w - 38.0f), 16.0f }, leftCentred);
}

juce::String keysHelpLine (int octave)
{
    return "COMPUTER KEYS  C" + juce::String (octave) + " TO E" + juce::String (octave + 1)
           + "     Z / X  OCTAVE DOWN / UP";
}

juce::String noteLine (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const float hz = 440.0f * std::pow (2.0f, (float) (note - 69) / 12.0f);
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1) + " "
           + juce::String::charToString (0x00B7) + " " + juce::String (hz, 1) + " Hz";
}
} // namespace

void Lirondo4Editor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff120a06)); }

// Everything above the wood that stays still, in painting order. The meter's bar, the help line and the
// note line change and are painted live; nothing still lies above them, so they may come last. The
// meter's frame overlaps nothing painted after it here, so it may come before the panels.
void Lirondo4Editor::paintStillLayers (juce::Graphics& g)
{
    paintShading (g);

    if (logoImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logoImage, { 10.0f, 14.0f, 192.0f, 62.0f }, juce::RectanglePlacement::centred);
    }

    g.setColour (juce::Colour (LroUi::hairlineGold));
    g.fillRect (12.0f, 80.0f, 1036.0f, 1.0f);
    g.fillRect (12.0f, 614.0f, 1036.0f, 1.0f);
    LroUi::drawLabel (g, "Random", { 206.0f, 50.0f, 66.0f, 24.0f }, leftCentred);
    paintMeterFrame (g);

    if (workbenchButton.getToggleState())
        return;

    for (const auto& section : sections)
        paintPanel (g, section);

    LroUi::drawLabel (g, "Tone", { 30.0f, 114.0f, 40.0f, 26.0f }, leftCentred);
    g.setColour (juce::Colour (LroUi::hairlineGold));
    g.fillRect (16.0f, 383.0f, 12.0f, 1.0f);
    LroUi::drawLabel (g, "Strike vs string", { 32.0f, 374.0f, 1012.0f, 18.0f }, leftCentred);
}

void Lirondo4Editor::paintBody (juce::Graphics& g)
{
    backdrop.paint (g, woodImage, woodPhase, woodLevel, opaqueControls(),
                    [this] (juce::Graphics& still) { paintStillLayers (still); });

    paintMeterBar (g, peakHold);

    g.setFont (LroUi::uiFont (10.0f));
    g.setColour (juce::Colour (LroUi::labelSand).withAlpha (0.85f));
    g.drawText (keysHelpLine (keyOctave), juce::Rectangle<float> (16.0f, 723.0f, 400.0f, 15.0f), leftCentred, true);

    if (workbenchButton.getToggleState())
        return;

    g.setFont (LroUi::monoFont (11.0f));
    g.setColour (juce::Colour (LroUi::labelSand));
    g.drawText (noteLine (screen.lastNote), juce::Rectangle<float> (176.0f, 374.0f, 868.0f, 18.0f), leftCentred, true);
}
