/*
 * Paints the editor's buttons, combo boxes, sliders and knobs as vector shapes, without images.
 * JUCE calls the overridden methods when a widget repaints; they work from their arguments and the
 * class adds no fields, so nothing carries over between calls. The constructor fills the colour
 * table for parts that JUCE draws itself, such as pop-up menus and scroll bars. Knob details go
 * through one helper that turns an angle and a radius into a point, so marks, ridges and pointer
 * share one convention. Later shapes cover earlier ones, so the order of drawing matters.
 */
#include "ui/Look.h"

#include "ui/Palette.h"

#include <cmath>

namespace LroUi
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The face of buttons and combo boxes: dark brown, a little lighter at the top.
juce::ColourGradient controlGradient (float top, float bottom)
{
    // Both ends have x = 0, so the blend runs straight down; top and bottom are y coordinates in
    // the widget.
    return { juce::Colour (0xff2b140a), 0.0f, top, juce::Colour (0xff170903), 0.0f, bottom, false };
}

// Only buttons whose clicks toggle them carry an LED (and the indent that makes room for it).
bool hasLed (const juce::Button& button) { return button.getClickingTogglesState(); }

// Angles run clockwise from straight up, as on a clock face.
juce::Point<float> onDial (float cx, float cy, float angle, float radius)
{
    // The y axis points down, hence the minus: angle 0 gives (cx, cy - radius), a quarter turn
    // gives (cx + radius, cy).
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::Rectangle<float> circle (float cx, float cy, float radius)
{
    return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
}

void drawRay (juce::Graphics& g, float cx, float cy, float angle, float from, float to, float width)
{
    g.drawLine ({ onDial (cx, cy, angle, from), onDial (cx, cy, angle, to) }, width);
}
} // namespace

Look::Look()
{
    // These entries steer JUCE's own drawing. The button captions and the combo arrow are painted
    // below straight from the palette, so changing their entries here does not recolour them.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c0c05));
    setColour (juce::PopupMenu::textColourId, juce::Colour (textCream));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (frameBrown));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::ComboBox::textColourId, juce::Colour (textCream));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (accentGold));
    setColour (juce::TextButton::textColourOffId, juce::Colour (textCream));
    setColour (juce::TextButton::textColourOnId, juce::Colour (textCream));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (frameBrown));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (0x40000000));
}

Look::~Look() = default;

// The background colour passed in is ignored, so a colour set on a single button does not change
// its face.
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool isMouseOverButton, bool isButtonDown)
{
    const auto w = (float) juce::jmax (0, button.getWidth() - 1);
    const auto h = (float) juce::jmax (0, button.getHeight() - 1);
    // The half-pixel inset centres the 1-pixel outline on a pixel row at scale 1: for a width of
    // 80 the face runs from 0.5 to 79.5 and the stroke covers 0 to 80. The clamps above keep an
    // empty button's size at zero instead of -1.
    const juce::Rectangle<float> face (0.5f, 0.5f, w, h);

    g.setGradientFill (controlGradient (0.5f, 0.5f + h));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (juce::Colour (isMouseOverButton || isButtonDown ? accentGold : frameBrown));
    g.drawRoundedRectangle (face, 4.0f, 1.0f);

    if (! hasLed (button))
        return;

    // This is the middle of the button: a height of 24 gives h = 23 and cy = 12.
    const float cy = 0.5f * h + 0.5f;
    auto led = juce::Colour (0xff3a1f12);

    if (button.getToggleState())
    {
        g.setColour (juce::Colour (ledAmber).withAlpha (0.4f));
        // The halo goes down before the lamp, which then covers its middle. Both are centred on x
        // = 11.5.
        g.fillEllipse (6.5f, cy - 5.0f, 10.0f, 10.0f);
        led = juce::Colour (ledAmber);
    }

    g.setColour (led);
    g.fillEllipse (8.0f, cy - 3.5f, 7.0f, 7.0f);
}

// drawButtonText sets the same font itself, so a new size has to be entered in both places.
juce::Font Look::getTextButtonFont (juce::TextButton&, int) { return uiFont (11.5f); }

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto width = (float) button.getWidth();
    // The caption is centred in what the LED leaves free: at a width of 80 its centre moves from
    // 40 to 48. The minimum keeps the area from going negative on a very narrow button.
    const auto indent = hasLed (button) ? juce::jmin (width, 16.0f) : 0.0f;
    const juce::Rectangle<float> area (indent, 0.0f, width - indent, (float) button.getHeight());

    g.setFont (uiFont (11.5f));
    g.setColour (juce::Colour (textCream));
    drawTracked (g, button.getButtonText().toUpperCase(), area, juce::Justification::centred, 0.1f);
}

juce::Font Look::getPopupMenuFont() { return uiFont (14.0f); }

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> face (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);

    g.setGradientFill (controlGradient (0.0f, (float) height));
    g.fillRoundedRectangle (face, 4.0f);
    // The true includes child components; without it the outline would lose its highlight while
    // the mouse is over the text label.
    g.setColour (juce::Colour (box.isMouseOver (true) ? accentGold : frameBrown));
    g.drawRoundedRectangle (face, 4.0f, 1.0f);

    // The arrow is placed from the width alone, not from the button rectangle JUCE passes. It
    // spans width - 18 to width - 10, and positionComboBoxText ends the label where it begins.
    const float ax = (float) width - 14.0f;
    const float cy = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (ax - 4.0f, cy - 2.0f, ax + 4.0f, cy - 2.0f, ax, cy + 3.0f);
    g.setColour (juce::Colour (accentGold));
    g.fillPath (arrow);
}

juce::Font Look::getComboBoxFont (juce::ComboBox&) { return uiFont (13.0f); }

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // At a width of 120 the label covers 6 to 102, and the arrow starts at 102.
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

// Draws a horizontal fader whatever the style: sliderPos is read as the x coordinate of the
// thumb's centre.
void Look::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                             juce::Slider::SliderStyle, juce::Slider&)
{
    const auto left = (float) x;
    const auto right = (float) (x + width);
    const float cy = (float) y + (float) height / 2.0f;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (left, cy - 3.5f, (float) width, 7.0f, 3.5f);
    g.setColour (juce::Colour (0x33ffd296));
    g.drawLine (left + 3.0f, cy + 4.5f, right - 3.0f, cy + 4.5f, 1.0f);
    g.setColour (juce::Colour (frameBrown).withAlpha (0.7f));
    // The clamp covers a thumb at the far left, where sliderPos equals left and the width would be
    // -1.
    g.fillRoundedRectangle (left + 1.0f, cy - 1.0f, juce::jmax (0.0f, sliderPos - left - 1.0f), 2.0f, 1.0f);

    const juce::Rectangle<float> thumb (sliderPos - 7.0f, cy - 12.0f, 14.0f, 24.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.5f), 2.0f);

    // The gradient is tied to the thumb's edges, so its highlight, 45% of the way across, travels
    // with the thumb.
    juce::ColourGradient brass (juce::Colour (0xffa37a33), thumb.getX(), 0.0f, juce::Colour (0xffa37a33),
                                thumb.getRight(), 0.0f, false);
    brass.addColour (0.45, juce::Colour (0xfff0d48c));
    g.setGradientFill (brass);
    g.fillRoundedRectangle (thumb, 2.0f);
    g.setColour (juce::Colour (0xff3a2408));
    g.drawRoundedRectangle (thumb, 2.0f, 1.0f);
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    // The margin of 11 holds the scale and the shadow. In a 64 x 64 area R is 21 and B is 31, and
    // the shadow, 1 pixel wider on each side, spans the full 64.
    const float R = (float) juce::jmin (width, height) / 2.0f - 11.0f; // body
    const float B = R + 10.0f;                                          // bezel
    const float C = 0.66f * R;                                          // cap
    const float arc = rotaryEndAngle - rotaryStartAngle;
    // With a range of 1.2 pi to 2.8 pi, a proportion of 0.5 gives 2 pi, so the pointer stands
    // straight up.
    const float theta = rotaryStartAngle + sliderPosProportional * arc;

    // Shadow, bezel and scale: these stay put.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (cx - B - 1.0f, cy - B, 2.0f * B + 2.0f, 2.0f * B + 3.0f);
    // In a radial gradient the second point sets the radius: here 1.3 B from a centre above the
    // middle, ending at the bezel's lower edge.
    g.setGradientFill ({ juce::Colour (0xf0050201), cx, cy - 0.3f * B, juce::Colour (0xe0201007), cx, cy + B, true });
    g.fillEllipse (circle (cx, cy, B));
    g.setColour (juce::Colour (frameBrown).withAlpha (0.75f));
    g.drawEllipse (circle (cx, cy, B), 1.0f);

    for (int i = 0; i <= 10; ++i)
    {
        // Marks 0, 5 and 10 are the long ones: both ends and the middle of the range.
        const bool major = i % 5 == 0;
        const float a = rotaryStartAngle + ((float) i / 10.0f) * arc;
        g.setColour (juce::Colour (textCream).withAlpha (major ? 1.0f : 0.75f));
        drawRay (g, cx, cy, a, R + 3.0f, major ? R + 8.5f : R + 6.5f, major ? 1.5f : 1.1f);
    }

    // The brass body.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (cx - R, cy - R + 1.5f, 2.0f * R, 2.0f * R);
    // The bright centre sits up and to the left and does not depend on theta, so the light stays
    // still while the knob turns.
    juce::ColourGradient brass (juce::Colour (0xfffcf0ab), cx - 0.4f * R, cy - 0.45f * R, juce::Colour (0xff4d3110),
                                cx + 0.85f * R, cy + 0.9f * R, true);
    brass.addColour (0.12, juce::Colour (0xffe9cb82));
    brass.addColour (0.36, juce::Colour (0xffbe9c59));
    brass.addColour (0.62, juce::Colour (0xffa58247));
    brass.addColour (0.85, juce::Colour (0xff6f5227));
    g.setGradientFill (brass);
    g.fillEllipse (circle (cx, cy, R));
    g.setColour (juce::Colour (0xff2e1c06));
    g.drawEllipse (circle (cx, cy, R), 0.9f);

    // Knurling: the grip turns with the value.
    for (int i = 0; i < 40; ++i)
    {
        // The ridges are 9 degrees apart, so the pattern repeats with every 9 degrees of turn;
        // only the pointer shows the value. The pale line beside each ridge, 0.035 radians further
        // clockwise, makes it look raised.
        const float a = theta + (float) i * twoPi / 40.0f;
        g.setColour (juce::Colour (0x9e2a1a06));
        drawRay (g, cx, cy, a, 0.87f * R, R, 0.9f);
        g.setColour (juce::Colour (0x40fcf0ab));
        drawRay (g, cx, cy, a + 0.035f, 0.88f * R, 0.98f * R, 0.5f);
    }

    // The machined cap.
    juce::ColourGradient capFace (juce::Colour (0xffe9cb82), cx - C, cy - C, juce::Colour (0xff6f5227), cx + C,
                                  cy + C, false);
    capFace.addColour (0.35, juce::Colour (0xffbe9c59));
    capFace.addColour (0.7, juce::Colour (0xffa58247));
    g.setGradientFill (capFace);
    g.fillEllipse (circle (cx, cy, C));

    {
        // The clip to the cap lasts only for this block. It must be undone before the pointer is
        // drawn, which reaches 0.93 R while the cap ends at 0.66 R.
        const juce::Graphics::ScopedSaveState inside (g);
        juce::Path capOutline;
        capOutline.addEllipse (circle (cx, cy, C));
        g.reduceClipRegion (capOutline);

        for (int i = 1; i <= 13; ++i)
        {
            // Light and dark rings alternate as turning marks. The last lies at 13/14 of C,
            // leaving the rim to the outline below.
            g.setColour (juce::Colour (i % 2 == 1 ? 0x1cfcf0ab : 0x22301c05));
            g.drawEllipse (circle (cx, cy, (float) i * C / 14.0f), 0.7f);
        }

        // The wedges' box is 1 pixel larger than the cap all round, and the clip trims it. A side
        // under 22 makes R and C negative; the clamp keeps this size from following them below
        // zero.
        const float s = juce::jmax (0.0f, 2.0f * C + 2.0f);
        // Two reflections about half a turn apart, at the upper left and lower right, each 0.52
        // radians wide and fading out towards the rim.
        for (const float b : { -0.78f, 2.36f })
        {
            juce::Path wedge;
            wedge.addPieSegment (cx - C - 1.0f, cy - C - 1.0f, s, s, b - 0.26f, b + 0.26f, 0.0f);
            const auto edge = onDial (cx, cy, b, C);
            g.setGradientFill ({ juce::Colour (0xfffcf0ab).withAlpha (0.85f), cx, cy,
                                 juce::Colour (0xffe9cb82).withAlpha (0.0f), edge.x, edge.y, true });
            g.fillPath (wedge);
        }
    }

    g.setColour (juce::Colour (0xb0281806));
    g.drawEllipse (circle (cx, cy, C), 0.9f);
    const float s2 = juce::jmax (0.0f, 2.0f * C + 1.8f);
    g.setColour (juce::Colour (0x50fcf0ab));
    g.drawEllipse (cx - C - 0.9f, cy - C - 0.9f, s2, s2, 0.5f);

    // Pointer and its glint.
    g.setColour (juce::Colour (0xff2a1806));
    drawRay (g, cx, cy, theta, 0.3f * R, 0.93f * R, 2.4f);
    g.setColour (juce::Colour (0x80fff0c8));
    // The glint is shifted to the right at every angle instead of turning with the pointer, as if
    // lit from a fixed side.
    g.drawLine ({ onDial (cx, cy, theta, 0.3f * R).translated (0.8f, 0.0f),
                  onDial (cx, cy, theta, 0.9f * R).translated (0.8f, 0.0f) },
                0.6f);
}
} // namespace LroUi
