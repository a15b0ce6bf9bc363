#include "ui/Look.h"

#include "ui/Palette.h"

// SKELETON: the drawing is still the base class's.
namespace LroUi
{
Look::Look()
{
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

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                 bool isMouseOverButton, bool isButtonDown)
{
    LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, isMouseOverButton, isButtonDown);
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int) { return uiFont (11.5f); }

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool isButtonDown)
{
    LookAndFeel_V4::drawButtonText (g, button, isMouseOverButton, isButtonDown);
}

juce::Font Look::getPopupMenuFont() { return uiFont (14.0f); }

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                         int buttonW, int buttonH, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

juce::Font Look::getComboBoxFont (juce::ComboBox&) { return uiFont (13.0f); }

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void Look::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                             juce::Slider& slider)
{
    LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                      rotaryEndAngle, slider);
}
} // namespace LroUi
