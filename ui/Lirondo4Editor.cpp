/*
 * Builds the editor window and lays it out on a canvas of fixed size, which one transform scales
 * to the window. The constructor creates the controls from small tables and tags each knob with
 * its panel's name; resized later uses the tag to place the knob. Setting the window's size runs
 * that layout, so it comes after the controls exist. From then on a timer drives the display, and
 * the destructor stops the background job and the timer before the members go.
 */
#include "ui/Lirondo4Editor.h"

#include "engine/sound/Tones.h"
#include "processor/Lirondo4Processor.h"
#include "ui/Artwork.h"
#include "ui/Palette.h"
#include "ui/RandomJob.h"

namespace
{
// One knob to create: the parameter row it controls, its caption and the panel it belongs to.
struct KnobRow
{
    int paramIndex;
    const char* label;
    // Must match an entry of panelNames exactly: resized compares the text, and a knob without a
    // match gets no bounds and stays invisible at size zero.
    const char* panel;
};

// In creation order; the panel decides where resized puts the knob.
constexpr KnobRow knobTable[] = {
    { 1, "Bright", "Strike" },   { 4, "Metal", "Strike" },     { 20, "Breath", "Strike" },
    { 23, "Bow", "Strike" },     { 15, "Tuning", "Strike" },   { 46, "Sustain", "String" },
    { 47, "Damping", "String" }, { 48, "Vibrato", "String" },  { 33, "Edge", "String" },
    { 34, "Bite", "String" },    { 50, "Vib delay", "String" }, { 26, "Lines", "Motion" },
    { 27, "Spread", "Motion" },  { 29, "Couple", "Motion" },   { 30, "Swirl", "Motion" },
    { 31, "Drift", "Motion" },   { 35, "Tunnel", "Motion" },   { 65, "Attack", "Shape" },
    { 68, "Release", "Shape" },  { 59, "Filter", "Shape" },    { 71, "Chorus", "Shape" },
    { 78, "Space", "Shape" },    { 79, "Volume", "Shape" },
};

// From left to right, as resized places them. It also looks for "Strike" by name to position the
// tone menu.
constexpr const char* panelNames[] = { "Strike", "String", "Motion", "Shape" };

const juce::StringArray& lockGroupNames()
{
    static const juce::StringArray names { "Strike", "String", "Motion", "Shape", "Effects" };
    return names;
}

// The constructor stores the panel's name in each knob under this key, and resized reads it back.
const juce::Identifier groupProperty { "group" };

// The wood is scaled once to the canvas width and 16 rows more than its height, so that painting only
// copies strips that ripple up and down.
juce::Image prerenderWood()
{
    juce::Image wood (juce::Image::RGB, Lirondo4Editor::logicalWidth, Lirondo4Editor::logicalHeight + 16, true);
    juce::Graphics g (wood);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto picture = LroUi::woodPicture();
    // The picture keeps its proportions and covers the whole image, with the overflow cut off
    // evenly around its centre. Without a valid picture, a plain colour takes its place.
    if (picture.isValid())
        g.drawImage (picture, wood.getBounds().toFloat(),
                     juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::xMid
                         | juce::RectanglePlacement::yMid);
    else
        g.fillAll (juce::Colour (LroUi::woodFallback));

    return wood;
}

// Clicking a control never takes the keyboard focus from the on-screen keyboard.
void clearFocusOnClick (juce::Component& parent, const juce::Component& keyboard)
{
    for (auto* child : parent.getChildren())
    {
        if (child != &keyboard)
            child->setMouseClickGrabsKeyboardFocus (false);

        clearFocusOnClick (*child, keyboard);
    }
}
} // namespace

Lirondo4Editor::Lirondo4Editor (Lirondo4Processor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      screen (processorToEdit),
      keyboard (processorToEdit.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setLookAndFeel (&look);

    woodImage = prerenderWood();
    logoImage = LroUi::logoPicture();

    body.setSize (logicalWidth, logicalHeight);
    addAndMakeVisible (body);
    body.addAndMakeVisible (soundBox);
    refreshPatchList (false);
    soundBox.beforePopup = [this] { refreshPatchList (true); };
    soundBox.onChange = [this] { soundChosen(); };

    body.addAndMakeVisible (allOffButton);
    allOffButton.onClick = [this] { silenceAllVoices(); };

    body.addAndMakeVisible (workbenchButton);
    // The button has to flip its own state, because toggleWorkbench only reads that state to
    // decide what to show.
    workbenchButton.setClickingTogglesState (true);
    workbenchButton.onClick = [this] { toggleWorkbench(); };

    for (auto* button : { &loadButton, &saveButton, &randomiseButton, &varyButton, &undoButton })
        body.addAndMakeVisible (*button);
    loadButton.onClick = [this] { loadPatch(); };
    saveButton.onClick = [this] { savePatch(); };
    randomiseButton.onClick = [this] { startRandomJob (false); };
    varyButton.onClick = [this] { startRandomJob (true); };
    undoButton.onClick = [this] { undoLast(); };
    // Nothing to take back yet: the first entry of the history enables it.
    undoButton.setEnabled (! undoHistory.empty());

    body.addAndMakeVisible (characterBox);
    characterBox.addItemList (Lro::characterNames(), 1);
    characterBox.setSelectedId (1, juce::dontSendNotification);

    for (const auto& name : lockGroupNames())
    {
        auto* lock = lockButtons.add (new juce::TextButton (name));
        lock->setClickingTogglesState (true);
        lock->setToggleState (true, juce::dontSendNotification);
        lock->setTooltip ("Randomise and Vary change this part when lit");
        body.addAndMakeVisible (*lock);
    }

    body.addAndMakeVisible (toneBox);
    // An item's id is its tone index plus 1, since a combo box keeps 0 for "nothing selected":
    // tone 0 has id 1. The drawn tone has id 100, outside the 1 to 99 that toneChosen passes on,
    // so the named tones must stay below 100.
    toneBox.addItemList (Lro::toneNames(), 1);
    toneBox.addItem ("Custom (drawn)", 100);
    toneBox.onChange = [this] { toneChosen(); };

    const auto doNothing = [] (int) {};

    for (const auto& row : knobTable)
    {
        auto* knob = knobs.add (new LroUi::Knob (processorRef, row.paramIndex, row.label, doNothing));
        knob->getProperties().set (groupProperty, juce::String (row.panel));
        body.addAndMakeVisible (*knob);
    }

    body.addAndMakeVisible (screen);

    workbench = std::make_unique<LroUi::Workbench> (processorRef, doNothing);
    // Added hidden: the window opens with the knobs and the screen, and toggleWorkbench swaps them
    // for the workbench.
    body.addChildComponent (*workbench);

    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xffefe4cc));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff140c08));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colour (0xff6b5a40));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId,
                        juce::Colour (LroUi::accentGold).withAlpha (0.75f));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId,
                        juce::Colour (LroUi::accentGold).withAlpha (0.25f));
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha (0.5f));
    keyboard.setAvailableRange (36, 96);
    keyboard.setOctaveForMiddleC (4);
    // JUCE counts octaves from note 0, while the labels put middle C in octave 4, hence the 1
    // added. With keyOctave at 4, the first computer key plays 12 * 5 = note 60, shown as C4.
    // OctaveKeys applies the same offset when the octave changes.
    keyboard.setKeyPressBaseOctave (keyOctave + 1);
    keyboard.addKeyListener (&octaveKeys);

    // This reaches only the children present now, so it follows the creation of the other
    // controls. The keyboard joins afterwards and keeps its own focus behaviour.
    clearFocusOnClick (body, keyboard);
    body.addAndMakeVisible (keyboard);

    // 0.7 to 1.5 times the canvas, always at its aspect ratio.
    sizeLimits.setSizeLimits (742, 518, 1590, 1110);
    sizeLimits.setFixedAspectRatio ((double) logicalWidth / (double) logicalHeight);
    setConstrainer (&sizeLimits);
    setResizable (true, true);
    // Calls resized at once, which uses the workbench pointer and all the controls, so they must
    // have been created before.
    setSize (logicalWidth, logicalHeight);
    // About 30 ticks a second. timerCallback advances the wood's phase by a thirtieth of its speed
    // per tick, so another interval would change how fast the ripple runs.
    startTimer (33);

    // The sound list was shown before the tone menu had its items: show the tone too from the first paint.
    syncPatchDisplay();
}

Lirondo4Editor::~Lirondo4Editor()
{
    // The job has its own thread, so it is stopped first, while everything in the editor still
    // exists. The wait lasts at most 4 seconds.
    if (randomJob != nullptr)
        randomJob->stopThread (4000);

    keyboard.removeKeyListener (&octaveKeys);
    stopTimer();
    setLookAndFeel (nullptr);
}

// Adds a step before JUCE's own check for boxes dragged by a corner or resized from outside. For a
// canvas of 1060 x 740, a box of 1200 x 740 is too wide and becomes 1060 x 740, while 900 x 740 is
// too tall and becomes 900 x 628.
void Lirondo4Editor::SizeLimits::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                              const juce::Rectangle<int>& limits, bool stretchingTop,
                                              bool stretchingLeft, bool stretchingBottom, bool stretchingRight)
{
    const bool horizontal = stretchingLeft || stretchingRight;
    const bool vertical = stretchingTop || stretchingBottom;

    // A box changed in both directions (or neither) is first cut down to the ratio, on the side that
    // would otherwise overflow; the edges that do not move stay where they are.
    if (horizontal == vertical && getFixedAspectRatio() > 0.0)
    {
        const double ratio = getFixedAspectRatio();
        if ((double) bounds.getWidth() < (double) bounds.getHeight() * ratio)
        {
            const int height = juce::roundToInt ((double) bounds.getWidth() / ratio);
            if (stretchingTop)
                bounds.setTop (bounds.getBottom() - height);
            else
                bounds.setHeight (height);
        }
        else
        {
            const int width = juce::roundToInt ((double) bounds.getHeight() * ratio);
            if (stretchingLeft)
                bounds.setLeft (bounds.getRight() - width);
            else
                bounds.setWidth (width);
        }
    }

    // The base class then applies the size limits and the ratio. A box pulled by a single edge
    // arrives here unchanged.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                   stretchingBottom, stretchingRight);
}

void Lirondo4Editor::resized()
{
    // The width alone gives the scale, as the constrainer keeps the ratio: 1590 pixels across make
    // 1.5. The body stays at canvas size, so all bounds below are in canvas units.
    const auto scale = (float) getWidth() / (float) logicalWidth;
    body.setBounds (0, 0, logicalWidth, logicalHeight);
    body.setTransform (juce::AffineTransform::scale (scale));

    soundBox.setBounds (206, 16, 300, 28);
    loadButton.setBounds (514, 16, 64, 28);
    saveButton.setBounds (584, 16, 64, 28);
    allOffButton.setBounds (656, 16, 82, 28);
    workbenchButton.setBounds (746, 16, 120, 28);
    characterBox.setBounds (276, 50, 108, 24);
    // Five buttons at a pitch of 86 end at 392 + 4 * 86 + 82 = 818, just before the Randomise
    // button at 826. A sixth would overlap it.
    for (int i = 0; i < lockButtons.size(); ++i)
        lockButtons[i]->setBounds (392 + 86 * i, 50, 82, 24);
    randomiseButton.setBounds (826, 50, 110, 24);
    varyButton.setBounds (940, 50, 52, 24);
    undoButton.setBounds (996, 50, 48, 24);

    constexpr int panelY = 86, panelWidth = 249, panelHeight = 282, panelGap = 8, knobWidth = 80, knobHeight = 104;
    // Every change of size runs this again, so the old boxes go first; otherwise paintStillLayers
    // would draw the panels repeatedly.
    sections.clear();
    for (int p = 0; p < 4; ++p)
        sections.push_back ({ panelNames[p], 16 + p * (panelWidth + panelGap), panelY, panelWidth, panelHeight });

    for (const auto& section : sections)
    {
        if (section.name == "Strike")
            toneBox.setBounds (section.x + 62, 114, section.width - 76, 26);

        // A panel of 249 units gives columns of (249 - 12) / 3 = 79, and the offset (79 - 80) / 2
        // truncates to 0.
        const int column = (section.width - 12) / 3;
        const int offset = (column - knobWidth) / 2;
        int n = 0;

        for (auto* knob : knobs)
        {
            if (knob->getProperties()[groupProperty].toString() != section.name)
                continue;

            // Knobs fill rows of three in creation order. The fifth one in Strike has n = 4, so
            // column 1 and row 1: x = 16 + 79 + 6 = 101 and y = 150 + 104 = 254. Two rows end at
            // 358, above the panel's bottom at 368, so a panel has room for six knobs.
            knob->setBounds (section.x + (n % 3) * column + offset + 6, 150 + (n / 3) * knobHeight, knobWidth,
                             knobHeight);
            ++n;
        }
    }

    screen.setBounds (16, 394, 1028, 212);
    workbench->setBounds (14, 84, 1032, 524);
    keyboard.setBounds (16, 622, 1028, 100);

    // The 36 white keys of C2..C7 fill the keyboard's width exactly.
    const float keyWidth = 1028.0f / 36.0f;
    if (keyboard.getKeyWidth() != keyWidth)
        keyboard.setKeyWidth (keyWidth);

    backdrop.overlayChanged(); // the panels were laid out anew
}
