#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace LroUi
{
// The editor's colours. Every colour the editor paints comes from here or from a literal value given
// where it is used.
constexpr uint32_t textCream = 0xfff1e4c8;
constexpr uint32_t labelSand = 0xffd9bf8e;
constexpr uint32_t accentGold = 0xffd4ad5f;
constexpr uint32_t frameBrown = 0xff8c6526;
constexpr uint32_t ledAmber = 0xffffb347;
constexpr uint32_t markerOrange = 0xffe8803a;
constexpr uint32_t partialPaper = 0xfff4ead0;
constexpr uint32_t spectrumTeal = 0xff5fbfb0;
constexpr uint32_t panelInk = 0xff0b0806;
constexpr uint32_t woodFallback = 0xff3b1a0b;
constexpr uint32_t hairlineGold = 0x59d4ad5f;

// The narrow bold face of captions, buttons and menus, and the monospaced face of values. A new font
// per call; a missing family falls back to the system's.
juce::Font uiFont (float height);
juce::Font monoFont (float height);

// Text in g's current font and colour with extra letter spacing (a multiple of the font height); the
// tracked font stays current afterwards. Too long a text is cut off, never shortened with an ellipsis.
void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float tracking);

// A caption in the house style: upper case, narrow bold 11.5, tracked, over a shadow 1 pixel lower.
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification);
} // namespace LroUi
