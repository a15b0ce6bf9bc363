// The painted window at scale 1, sampled where the layout fixes a colour: panel frames, the screen's
// frame and ground, the meter, the LEDs, the keyboard's keys, the last note's harmonic marker and the
// partial bars of the first program; and the screen's spectrum and scope with a note and at silence.
// LIRONDO4_SNAPSHOT_DIR=<folder> also writes the pictures there, to look at.

#include "EditorFixture.h"

#include "engine/voice/PartialBank.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
using LroUiTest::colourDistance;
using LroUiTest::EditorTest;
using LroUiTest::pixel;

constexpr int screenX = 16, screenY = 394;
// The screen's plot at its usual size: W = 1004, bottom B = 190, height H = 178, scope centre 101.
constexpr float plotW = 1004.0f, plotB = 190.0f, plotH = 178.0f, scopeCentre = 101.0f, scopeAmp = 78.12f;

float plotX (float hz) { return 12.0f + plotW * std::log (hz / 30.0f) / 5.9914646f; }

void keepSnapshot (const juce::Image& image, const char* name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("LIRONDO4_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File (folder).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

void expectColour (const juce::Image& image, int x, int y, juce::uint32 argb, int slack, const char* what)
{
    const auto found = pixel (image, x, y);
    EXPECT_LE (colourDistance (found, juce::Colour (argb)), slack)
        << what << " at " << x << ", " << y << ": " << found.toDisplayString (false) << " instead of "
        << juce::Colour (argb).toDisplayString (false);
}

float luminance (juce::Colour c) { return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue(); }

// Pixels of the screen's trace picture that a trace covers (the picture holds only the traces).
int scopePixels (const juce::Image& traces)
{
    int count = 0;
    for (int y = 0; y < traces.getHeight(); ++y)
        for (int x = 0; x < traces.getWidth(); ++x)
            if (traces.getPixelAt (x, y).getAlpha() > 128)
                ++count;
    return count;
}

// Columns just above the plot bottom that the teal spectrum fill tints.
int spectrumColumns (const juce::Image& image)
{
    int count = 0;
    for (int x = 12; x < 12 + (int) plotW; ++x)
    {
        const auto c = pixel (image, screenX + x, screenY + (int) plotB - 3);
        if (c.getGreen() > c.getRed() + 12 && c.getBlue() > c.getRed() + 8)
            ++count;
    }
    return count;
}

class EditorPixels : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        playAndTick (4);
    }
};

TEST_F (EditorPixels, PanelsScreenAndMeterAreFramedAndFilled)
{
    const auto image = snapshot();
    keepSnapshot (image, "editor-idle.png");
    ASSERT_EQ (image.getWidth(), 1060);
    ASSERT_EQ (image.getHeight(), 740);

    // Each panel's dark frame, 2 units wide at its edge, over the wood.
    for (int panel = 0; panel < 4; ++panel)
    {
        const int x = 16 + 257 * panel;
        expectColour (image, x + 1, 230, 0xff140803, 14, "panel frame");
        expectColour (image, x + 124, 87, 0xff140803, 14, "panel frame, top");

        // The panel darkens the wood it lies on: compare with the gap to the next panel.
        const float inside = luminance (pixel (image, x + 242, 300));
        const float gap = luminance (pixel (image, x + 253, 300));
        EXPECT_LT (inside, 0.75f * gap) << "panel " << panel;
    }

    // The screen: its brown frame, the ground inside the frame and the ink of the plot.
    expectColour (image, screenX, screenY + 100, LroUi::frameBrown, 40, "screen frame");
    expectColour (image, screenX + 2, screenY + 100, 0xff1a0c05, 2, "screen ground");
    expectColour (image, screenX + 8, screenY + 100, LroUi::panelInk, 2, "screen ink");
    expectColour (image, screenX + 500, screenY + 207, LroUi::panelInk, 2, "screen ink, bottom");

    // The peak meter at silence: an empty ink bar in a brown frame.
    expectColour (image, 900, 30, LroUi::panelInk, 2, "meter");

    // Lit lock LEDs; the Workbench button's LED is dark; push buttons have none.
    for (int lock = 0; lock < 5; ++lock)
        expectColour (image, 392 + 86 * lock + 11, 62, LroUi::ledAmber, 2, "lock LED");
    expectColour (image, 746 + 11, 30, 0xff3a1f12, 2, "Workbench LED");
    EXPECT_GT (colourDistance (pixel (image, 656 + 11, 30), juce::Colour (LroUi::ledAmber)), 100) << "All off has no LED";
}

TEST_F (EditorPixels, KeyboardShowsItsWhiteAndBlackKeysAndLightsAPlayedOne)
{
    const int keysY = 622;
    const float keyWidth = 1028.0f / 36.0f;

    // Bottom of each white key, away from the separator lines; the black keys' lower part.
    for (int key = 0; key < 36; ++key)
        expectColour (snapshot(), 16 + (int) ((float) key * keyWidth + keyWidth / 2), keysY + 80, 0xffefe4cc, 2, "white key");
    // A black key is drawn lighter towards its middle.
    expectColour (snapshot(), 16 + (int) (keyWidth * 1.0f), keysY + 50, juce::Colour (0xff140c08).brighter().getARGB(), 6,
                  "black key C#2");

    processor->keyboardState.noteOn (1, 60, 1.0f);
    LroUiTest::pumpMessages (150);
    const auto lit = snapshot();
    keepSnapshot (lit, "editor-key-down.png");
    const auto middleC = juce::Colour (0xffefe4cc).overlaidWith (juce::Colour (LroUi::accentGold).withAlpha (0.75f));
    expectColour (lit, 16 + (int) (14.0f * keyWidth + keyWidth / 2), keysY + 80, middleC.getARGB(), 4, "pressed C4");
    processor->keyboardState.noteOff (1, 60, 0.0f);
}

TEST_F (EditorPixels, ScreenMarksTheLastNotesHarmonicsAndTheFirstProgramsPartials)
{
    const auto image = snapshot();

    // Before any note the screen shows note 48: its fundamental as a 2-unit orange line.
    const float fundamental = 440.0f * std::pow (2.0f, (48.0f - 69.0f) / 12.0f);
    const int markerX = (int) std::floor (plotX (fundamental) - 0.5f) + 1;
    expectColour (image, screenX + markerX, screenY + 20, LroUi::markerOrange, 3, "fundamental marker");
    expectColour (image, screenX + (int) plotX (fundamental) - 6, screenY + 20, LroUi::panelInk, 2, "beside the marker");

    // The partials of the first program as a voice builds them at velocity 0.8.
    float values[Lro::numParams];
    for (int row = 0; row < Lro::numParams; ++row)
        values[row] = processor->paramValues[row]->load();
    const auto shape = processor->sharedShape;
    const float pitch = Lro::overtonePitch (values, shape, 48, fundamental, 0.8f, 0.0f);
    const float morph = juce::jlimit (0.0f, 1.0f, (values[Lro::Row::morphTime] <= 0.0f ? values[Lro::Row::morph] : 0.0f)
                                                       + 0.8f * values[Lro::Row::velMorph]);
    float amps[32] {}, freqs[32] {};
    Lro::buildPartials (values, shape, amps, freqs, pitch, morph, 48000.0f);
    const float maxAmp = *std::max_element (std::begin (amps), std::end (amps));
    ASSERT_GT (maxAmp, 0.0f);

    int bars = 0;
    for (int i = 0; i < 32; ++i)
    {
        const float height = 0.85f * plotH * amps[i] / maxAmp;
        if (freqs[i] < 30.0f || freqs[i] > 12000.0f || height < 6.0f)
            continue;

        const int x = screenX + (int) std::floor (plotX (freqs[i]));
        const auto inBar = pixel (image, x, screenY + (int) (plotB - height / 2));
        const auto aboveBar = pixel (image, x, screenY + (int) (plotB - height) - 3);
        EXPECT_GT (inBar.getBlue(), 90) << "partial " << i + 1 << " " << inBar.toDisplayString (false);
        EXPECT_LT (aboveBar.getBlue(), 75) << "above partial " << i + 1 << " " << aboveBar.toDisplayString (false);
        ++bars;
    }
    EXPECT_GE (bars, 3);
}

TEST_F (EditorPixels, SilenceLeavesTheSpectrumAndScopeEmpty)
{
    const auto image = snapshot();
    EXPECT_EQ (scopePixels (editor->screen.scopeImage), 0);
    EXPECT_EQ (spectrumColumns (image), 0);
}

TEST_F (EditorPixels, APlayedNoteShowsInTheSpectrumAndTheScope)
{
    noteOn (57);
    playAndTick (12);
    const auto image = snapshot();
    keepSnapshot (image, "editor-note.png");

    EXPECT_EQ (editor->screen.lastNote, 57);
    EXPECT_GT (scopePixels (editor->screen.scopeImage), 1500);
    expectColour (image, 880, 30, LroUi::ledAmber, 2, "peak meter");
    EXPECT_GT (spectrumColumns (image), 20);

    // The spectrum rises around the note's own frequency.
    const int x = screenX + (int) plotX (220.0f);
    bool tinted = false;
    for (int dx = -3; dx <= 3; ++dx)
    {
        const auto c = pixel (image, x + dx, screenY + (int) plotB - 20);
        tinted = tinted || c.getGreen() > c.getRed() + 12;
    }
    EXPECT_TRUE (tinted) << "no spectrum at 220 Hz";

    // Once the voices are silenced no trace is added, and the old ones fade with every frame.
    editor->allOffButton.onClick();
    playAndTick (4);
    for (int frame = 0; frame < 3; ++frame)
        snapshot();
    EXPECT_EQ (scopePixels (editor->screen.scopeImage), 0);
}
} // namespace
