// The faces the editor asks for are the real ones on this system, the embedded pictures decode and
// are used, and the look draws its buttons as the house style has them.

#include "EditorFixture.h"

#include "ui/Artwork.h"
#include "ui/Look.h"
#include "ui/Palette.h"

namespace
{
using LroUiTest::colourDistance;
using LroUiTest::EditorTest;

TEST (Fonts, BothFamiliesResolveToTheirRealFaces)
{
    // JUCE falls back silently to another face when a family is missing: ask the typeface itself.
    const auto narrow = LroUi::uiFont (13.0f).getTypefacePtr();
    const auto mono = LroUi::monoFont (11.0f).getTypefacePtr();
    ASSERT_NE (narrow, nullptr);
    ASSERT_NE (mono, nullptr);
    EXPECT_EQ (narrow->getName(), "Liberation Sans Narrow") << "install fonts-liberation";
    EXPECT_EQ (narrow->getStyle(), "Bold");
    EXPECT_EQ (mono->getName(), "DejaVu Sans Mono") << "install fonts-dejavu-core";

    // The narrow face is narrow: the same text is far wider in the default sans face.
    const auto text = juce::String ("COMPUTER KEYS  C4 TO E5");
    EXPECT_LT (LroUi::uiFont (10.0f).getStringWidthFloat (text),
               0.92f * juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 10.0f).getStringWidthFloat (text));
}

TEST (Artwork, WoodAndLogoDecodeAtTheirSizes)
{
    const auto wood = LroUi::woodPicture();
    ASSERT_TRUE (wood.isValid());
    EXPECT_EQ (wood.getWidth(), 1200);
    EXPECT_EQ (wood.getHeight(), 800);

    const auto logo = LroUi::logoPicture();
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 1470);
    EXPECT_EQ (logo.getHeight(), 408);
    EXPECT_TRUE (logo.hasAlphaChannel());

    // Transparent around the word mark, opaque on its letters.
    int clear = 0, solid = 0;
    for (int y = 0; y < logo.getHeight(); y += 4)
        for (int x = 0; x < logo.getWidth(); x += 4)
        {
            const auto alpha = logo.getPixelAt (x, y).getAlpha();
            clear += alpha == 0 ? 1 : 0;
            solid += alpha == 255 ? 1 : 0;
        }
    EXPECT_GT (clear, 5000);
    EXPECT_GT (solid, 5000);
    EXPECT_EQ (logo.getPixelAt (2, 2).getAlpha(), 0);
}

TEST_F (EditorTest, WoodIsPrerenderedOnceAtTheCanvasWidthAndSixteenRowsTaller)
{
    const auto& wood = editor->woodImage;
    ASSERT_TRUE (wood.isValid());
    EXPECT_EQ (wood.getWidth(), 1060);
    EXPECT_EQ (wood.getHeight(), 756);
    EXPECT_FALSE (wood.hasAlphaChannel());

    // The picture, not the fallback colour, fills it.
    int fallback = 0;
    for (int y = 0; y < wood.getHeight(); y += 16)
        for (int x = 0; x < wood.getWidth(); x += 16)
            fallback += wood.getPixelAt (x, y) == juce::Colour (LroUi::woodFallback) ? 1 : 0;
    EXPECT_LT (fallback, 10);

    EXPECT_TRUE (editor->logoImage.isValid());
}

TEST_F (EditorTest, LogoSitsInTheTopLeftCorner)
{
    const auto image = snapshot();
    // The gold letters stand out against the dark wood inside the logo's box, and nowhere past it.
    int bright = 0;
    for (int y = 14; y < 76; ++y)
        for (int x = 10; x < 202; ++x)
            bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT (bright, 1500);
}

// A button painted through the look alone, at its own size.
juce::Image paintButton (juce::TextButton& button, int width, int height)
{
    LroUi::Look look;
    button.setLookAndFeel (&look);
    button.setSize (width, height);
    auto image = button.createComponentSnapshot (button.getLocalBounds(), false, 1.0f);
    button.setLookAndFeel (nullptr);
    return image;
}

TEST (Look, ToggleButtonsCarryAnLedThatLightsWithTheirState)
{
    juce::TextButton lock ("Shape");
    lock.setClickingTogglesState (true);
    lock.setToggleState (true, juce::dontSendNotification);
    EXPECT_LE (colourDistance (paintButton (lock, 82, 24).getPixelAt (11, 12), juce::Colour (LroUi::ledAmber)), 2);

    lock.setToggleState (false, juce::dontSendNotification);
    EXPECT_LE (colourDistance (paintButton (lock, 82, 24).getPixelAt (11, 12), juce::Colour (0xff3a1f12)), 2);

    // Narrower than its indent: no room for text, the LED is still drawn.
    lock.setToggleState (true, juce::dontSendNotification);
    EXPECT_LE (colourDistance (paintButton (lock, 14, 24).getPixelAt (11, 12), juce::Colour (LroUi::ledAmber)), 2);

    juce::TextButton push ("Load");
    const auto face = paintButton (push, 64, 28).getPixelAt (11, 14);
    EXPECT_GT (colourDistance (face, juce::Colour (LroUi::ledAmber)), 100) << "a push button has no LED";
}

TEST (Look, ButtonFaceIsTheControlGradientInAnIdleBrownFrame)
{
    juce::TextButton push ("");
    const auto image = paintButton (push, 64, 28);
    // The face runs from 0xff2b140a at the top to 0xff170903 at the bottom.
    EXPECT_LE (colourDistance (image.getPixelAt (32, 2), juce::Colour (0xff2b140a)), 4);
    EXPECT_LE (colourDistance (image.getPixelAt (32, 25), juce::Colour (0xff170903)), 4);
    EXPECT_LE (colourDistance (image.getPixelAt (32, 0), juce::Colour (LroUi::frameBrown)), 40);
}
} // namespace
