/*
 * Edits the two overtone spectra as bars and lays out the parameter faders in scrolled sections.
 * Mouse drawing, preset fills and copying all go through editShape, which changes a copy of the
 * processor's shape and hands it back; no bars are kept here, so the bar editor reads the shape
 * afresh at each paint. The flag showsB in the bar editor decides which spectrum is drawn, filled
 * or used as the source of a copy. Resizing sets the viewport first, then layOutFaders positions
 * the faders and records the headings that Inner paints.
 */
#include "ui/Workbench.h"

#include "engine/text/ParamTable.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Palette.h"

#include <cmath>

namespace LroUi
{
namespace
{
// Bar values are whole hundredths, halves rounded away from zero.
float toHundredths (float value) { return std::round (value * 100.0f) / 100.0f; }

// Every edit copies the whole shape out under the lock, changes the copy and writes it all back, so the
// audio thread, which only ever tries the lock, never sees half an edit. A drawn shape belongs to no
// tone, and the stored state follows at once.
template <typename Change>
void editShape (Lirondo4Processor& processor, Change&& change)
{
    Lro::ShapeData shape = processor.copySharedShape();
    change (shape);
    processor.handOffShape (shape);

    processor.setTone (-1);
    processor.writeExtraState();
}

// The pointer leads into the shape passed in, so it is good only while that shape lives, and
// writing through it changes nothing else until the shape is handed off.
float* shownBars (Lro::ShapeData& shape, bool showsB) { return showsB ? shape.barsB : shape.barsA; }

void setPartials (Lirondo4Processor& processor, int count)
{
    // The host-notifying setter takes a normalised value, so the count is first converted through
    // the parameter's own range.
    if (auto* partials = processor.parameters.getParameter (Lro::paramSpecs[Lro::Row::partials].id))
        partials->setValueNotifyingHost (partials->convertTo0to1 ((float) count));
}

// The plot inside the bar editor: bars from x = 10 at a pitch of a 32nd of the plot width; a full bar
// reaches y = 12, an empty one stays at the plot bottom.
struct BarPlot
{
    float width, pitch, bottom, height;

    // Painting and mouse handling both build their plot here, which keeps the drawn bars and the
    // hit areas aligned. An editor of 404 by 120 gives a width of 384, a pitch of 12, a bottom of
    // 100 and a height of 88.
    explicit BarPlot (juce::Rectangle<int> bounds)
    {
        const auto innerW = (float) juce::jmax (0, bounds.getWidth() - 8);
        const auto innerH = (float) juce::jmax (0, bounds.getHeight() - 8);
        width = innerW - 12.0f;
        pitch = width / (float) Lro::numBars;
        bottom = innerH - 12.0f;
        height = bottom - 12.0f;
    }

    // A plot too small to hold a bar maps no mouse position to a value.
    bool isUsable() const { return pitch > 0.0f && height > 0.0f; }
};

// The parameter rows the Workbench gives no fader: the two curve depths.
bool hasFader (int row) { return row != Lro::Row::curveDepth && row != Lro::Row::filterCurveDepth; }

struct Section
{
    const char* group;
    const char* title;
};

// The order here is the order down the page. Each group must equal the group text of its parameter
// rows, because layOutFaders matches on it and leaves a fader with an unlisted group unplaced.
constexpr Section sections[] = {
    { "strike", "Strike" }, { "motion", "Motion" },           { "string", "String" },
    { "env", "Envelope" },  { "filter", "Filter and volume" }, { "fx", "Effects" },
};
} // namespace

BarsEditor::BarsEditor (Lirondo4Processor& processorToEdit) : processor (processorToEdit) {}

void BarsEditor::mouseDown (const juce::MouseEvent& event) { setBarFromMouse (event.position); }

void BarsEditor::mouseDrag (const juce::MouseEvent& event) { setBarFromMouse (event.position); }

// The x position picks the bar and the y position its value. In an editor of 404 by 120, a pointer
// at (52, 56) gives slot 42 / 12 = 3 after flooring, the fourth bar, and a value of (100 - 56) /
// 88 = 0.5.
void BarsEditor::setBarFromMouse (juce::Point<float> position)
{
    const BarPlot plot (getLocalBounds());

    if (! plot.isUsable())
        return;

    // Written so that a position that is not a number is ignored too.
    const float slot = std::floor ((position.x - 10.0f) / plot.pitch);

    if (! (slot >= 0.0f && slot <= (float) (Lro::numBars - 1)))
        return;

    // Converted only after the range check, since casting a float that is out of int's range or
    // not a number is undefined.
    const int index = (int) slot;
    const float v = (plot.bottom - position.y) / plot.height;
    // A pointer above the plot is held at 1. One below it, or a height that is not a number, fails
    // the comparison and gives 0.
    const float value = v > 0.0f ? toHundredths (juce::jmin (v, 1.0f)) : 0.0f;

    editShape (processor, [&] (Lro::ShapeData& shape) { shownBars (shape, showsB)[index] = value; });

    // Drawing a bar beyond the sounding partials makes it sound; the count never shrinks here.
    if (processor.parameters.getParameter (Lro::paramSpecs[Lro::Row::partials].id) != nullptr
        && (float) (index + 1) > processor.paramValues[Lro::Row::partials]->load())
        setPartials (processor, index + 1);

    repaint();
}

void BarsEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const BarPlot plot (getLocalBounds());

    g.setColour (juce::Colour (0xff1a0c05));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (juce::Colour (frameBrown));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 4.0f, 2.0f);
    g.setColour (juce::Colour (panelInk));
    g.fillRoundedRectangle (4.0f, 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f), 3.0f);

    if (! plot.isUsable())
        return;

    // One copy serves the whole paint, so an edit made meanwhile cannot mix old and new bars. It
    // must stay in scope as long as bars is used.
    Lro::ShapeData shape = processor.copySharedShape();
    const float* bars = shownBars (shape, showsB);
    const int count = juce::roundToInt (processor.paramValues[Lro::Row::partials]->load());

    g.setColour (juce::Colour (0x40d4ad5f));
    // Five lines at quarter heights, from the full-bar level at y = 12 down to the plot bottom.
    for (int k = 0; k <= 4; ++k)
        g.fillRect (10.0f, 12.0f + plot.height * (float) k * 0.25f, plot.width, 1.0f);

    g.setFont (monoFont (9.5f));

    for (int i = 0; i < Lro::numBars; ++i)
    {
        const float x = 10.0f + (float) i * plot.pitch;
        // Patches and host states may hold any number; the plot shows 0..1.
        const float value = std::isfinite (bars[i]) ? juce::jlimit (0.0f, 1.0f, bars[i]) : 0.0f;
        const float barHeight = plot.height * value;

        g.setColour (i < count ? juce::Colour (markerOrange).withAlpha ((juce::uint8) 0xd9) : juce::Colour (0x66d4ad5f));
        // One pixel is left free on each side of a bar, but a narrow pitch still gets a bar one
        // pixel wide.
        g.fillRect (x + 1.0f, plot.bottom - barHeight, juce::jmax (1.0f, plot.pitch - 2.0f), barHeight);

        // Numbers the bars 1, 4, 8 and so on up to 32.
        if (i == 0 || (i + 1) % 4 == 0)
        {
            g.setColour (juce::Colour (labelSand));
            g.drawText (juce::String (i + 1), juce::Rectangle<float> (x, plot.bottom + 1.0f, plot.pitch, 13.0f),
                        juce::Justification::centred, true);
        }
    }
}

Workbench::Workbench (Lirondo4Processor& processorToEdit, std::function<void (int)> onChangeToUse)
    : processor (processorToEdit), barsEditor (processorToEdit), onChange (std::move (onChangeToUse))
{
    addAndMakeVisible (barsEditor);

    for (auto* button : { &spectrumAButton, &spectrumBButton })
    {
        button->setClickingTogglesState (true);
        // The shared group makes A and B exclusive: switching one on switches the other off.
        button->setRadioGroupId (7);
        addAndMakeVisible (*button);
    }
    // Matches the bar editor's starting showsB of false, so no callback is needed.
    spectrumAButton.setToggleState (true, juce::dontSendNotification);

    spectrumAButton.onClick = [this] { showSpectrum (false); };
    spectrumBButton.onClick = [this] { showSpectrum (true); };
    harmonicsButton.onClick = [this] { fillBars ([] (int n) { return 1.0f / (float) n; }); };
    oddHarmonicsButton.onClick = [this] { fillBars ([] (int n) { return n % 2 == 1 ? 1.0f / (float) n : 0.0f; }); };
    flatButton.onClick = [this] { fillBars ([] (int) { return 0.7f; }); };
    copyButton.onClick = [this] { copyBarsToOther(); };

    for (auto* button : { &harmonicsButton, &oddHarmonicsButton, &flatButton, &copyButton })
        addAndMakeVisible (*button);

    // Passing false keeps the viewport from deleting inner, which is a member of this class.
    viewport.setViewedComponent (&inner, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (8);
    addAndMakeVisible (viewport);

    // Faders are made in parameter row order, which is also their order within a section. The
    // array owns them; inner only shows them.
    for (int row = 0; row < Lro::numParams; ++row)
        if (hasFader (row))
            inner.addAndMakeVisible (faders.add (new Fader (processor, row, onChange)));
}

Workbench::~Workbench() = default;

// Switches the view without touching the shape. Later fills and copies read the flag when they
// run.
void Workbench::showSpectrum (bool b)
{
    barsEditor.showsB = b;
    barsEditor.repaint();
}

void Workbench::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto frameW = juce::jmax (0.0f, w - 1.0f);
    const auto frameH = juce::jmax (0.0f, h - 1.0f);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (0.5f, 2.5f, frameW, frameH, 8.0f);
    g.setColour (juce::Colour (0xf0140803));
    g.fillRoundedRectangle (0.5f, 0.5f, frameW, frameH, 8.0f);
    g.setColour (juce::Colour (frameBrown).withAlpha (0.8f));
    g.drawRoundedRectangle (0.5f, 0.5f, frameW, frameH, 8.0f, 1.2f);

    // The title is 18 high, shrinks once the page is lower than 38 and vanishes at 20.
    const float t = juce::jmin (18.0f, juce::jmax (0.0f, h - 20.0f));
    g.setColour (juce::Colour (hairlineGold));
    g.fillRect (14.0f, 10.0f + 0.5f * t, 12.0f, 1.0f);
    drawLabel (g, "Overtones", { 30.0f, 10.0f, juce::jmax (0.0f, juce::jmax (0.0f, w - 28.0f) - 16.0f), t },
               juce::Justification::centredLeft);
}

void Workbench::resized()
{
    auto area = getLocalBounds().reduced (14, 10);
    area.removeFromTop (22); // the title strip

    auto row = area.removeFromTop (26);
    spectrumAButton.setBounds (row.removeFromLeft (110));
    row.removeFromLeft (6);
    spectrumBButton.setBounds (row.removeFromLeft (110));
    // Taken from the right edge inwards, so the buttons read 1/n, Odd 1/n, Flat, Copy from left to
    // right.
    copyButton.setBounds (row.removeFromRight (120));
    row.removeFromRight (6);
    flatButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (6);
    oddHarmonicsButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (6);
    harmonicsButton.setBounds (row.removeFromRight (70));

    area.removeFromTop (6);
    barsEditor.setBounds (area.removeFromTop (120));
    area.removeFromTop (8);
    viewport.setBounds (area);

    // Needs the viewport's new bounds, so it comes after they are set.
    layOutFaders (viewport.getWidth());
}

void Workbench::layOutFaders (int viewWidth)
{
    constexpr int headingStep = 26, rowStep = 52, faderHeight = 44, columnGap = 30, sectionGap = 6;
    // The 74 is two column gaps of 30 plus 14 kept free at the right, where the scroll bar goes. A
    // view 704 wide gives faders of 210 at x = 0, 240 and 480, ending at 690.
    const int faderWidth = (viewWidth - 74) / 3;
    int y = 0;

    // Headings are rebuilt on every layout; without this they would pile up with each resize.
    inner.headings.clear();

    for (const auto& section : sections)
    {
        inner.headings.push_back ({ section.title, { 0, y, viewWidth - 14, 18 } });
        y += headingStep;

        int column = 0;
        for (auto* fader : faders)
        {
            if (juce::String (Lro::paramSpecs[fader->paramIndex].group) != section.group)
                continue;

            fader->setBounds (column * (faderWidth + columnGap), y, faderWidth, faderHeight);
            if (column == 2)
            {
                y += rowStep;
                column = 0;
            }
            else
            {
                ++column;
            }
        }

        // Closes a row that is only partly filled. Seven faders take three row steps, while six
        // take two, because the third column has already moved y on.
        if (column != 0)
            y += rowStep;
        y += sectionGap;
    }

    // Keeping the current position preserves the scroll offset, while the height follows from the
    // sections laid out.
    inner.setBounds (inner.getX(), inner.getY(), viewWidth - 14, y);
}

void Workbench::fillBars (const std::function<float (int)>& amplitude)
{
    editShape (processor, [&] (Lro::ShapeData& shape)
    {
        auto* bars = shownBars (shape, barsEditor.showsB);
        // The rule gets the partial number counted from 1, so 1/n never divides by zero; n = 3
        // stores 0.33. All bars are written, including those past the sounding count.
        for (int n = 1; n <= Lro::numBars; ++n)
            bars[n - 1] = toHundredths (amplitude (n));
    });

    // A preset fill always sounds sixteen partials.
    setPartials (processor, 16);
    barsEditor.repaint();
}

// The shown bars and the partial count stay as they are, so no repaint is requested.
void Workbench::copyBarsToOther()
{
    editShape (processor, [this] (Lro::ShapeData& shape)
    {
        if (barsEditor.showsB)
            std::copy (std::begin (shape.barsB), std::end (shape.barsB), std::begin (shape.barsA));
        else
            std::copy (std::begin (shape.barsA), std::end (shape.barsA), std::begin (shape.barsB));
    });
}

void Workbench::Inner::paint (juce::Graphics& g)
{
    for (const auto& heading : headings)
    {
        const auto area = heading.area.toFloat();
        const auto font = uiFont (11.5f);
        const float titleWidth = font.getStringWidthFloat (heading.title) * 1.24f;
        const float middle = area.getY() + 0.5f * area.getHeight();

        g.setFont (font);
        g.setColour (juce::Colour (hairlineGold));
        g.fillRect (area.getX(), middle, 12.0f, 1.0f);
        g.fillRect (area.getX() + 22.0f + titleWidth, middle, area.getWidth() - 22.0f - titleWidth, 1.0f);
        drawLabel (g, heading.title, area.withTrimmedLeft (16.0f), juce::Justification::centredLeft);
    }
}
} // namespace LroUi
