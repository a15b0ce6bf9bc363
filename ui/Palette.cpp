/*
 * Supplies the editor's fonts and its letter-spaced text; drawLabel builds a caption by calling
 * drawTracked twice, shadow first.
 */
#include "ui/Palette.h"

namespace LroUi
{
namespace
{
#if JUCE_WINDOWS
    constexpr const char* narrowFamily = "Arial Narrow";
    constexpr const char* monoFamily = "Consolas";
#else
    constexpr const char* narrowFamily = "Liberation Sans Narrow";
    constexpr const char* monoFamily = "DejaVu Sans Mono";
#endif
}

// The family names differ by platform, so text widths may too; leave captions some room.
juce::Font uiFont (float height) { return juce::Font (narrowFamily, "Bold", height); }

juce::Font monoFont (float height) { return juce::Font (monoFamily, "Regular", height); }

void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float tracking)
{
    // This is a copy, so the spacing takes effect only once the font is set again.
    auto font = g.getCurrentFont();
    font.setExtraKerningFactor (tracking);
    g.setFont (font);
    g.drawText (text, area, justification, false);
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification)
{
    const auto caption = text.toUpperCase();
    g.setFont (uiFont (11.5f));
    g.setColour (juce::Colour (0xb2000000));
    // The shadow must come first, or it would darken the cream text. Both passes need the same
    // tracking to line up.
    drawTracked (g, caption, area.translated (0.0f, 1.0f), justification, 0.14f);
    g.setColour (juce::Colour (textCream));
    drawTracked (g, caption, area, justification, 0.14f);
}
} // namespace LroUi
