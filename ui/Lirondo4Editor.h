#pragma once

#include "engine/sound/PatchSnapshot.h"
#include "ui/Backdrop.h"
#include "ui/FileDialogs.h"
#include "ui/Knob.h"
#include "ui/Look.h"
#include "ui/Screen.h"
#include "ui/Workbench.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class Lirondo4Processor;

// The instrument's window: a fixed 1060 x 740 canvas (the body) scaled as a whole to the window's width.
// Members are public so that the tests can drive the window as a user would.
class Lirondo4Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit Lirondo4Editor (Lirondo4Processor& processor);
    ~Lirondo4Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int logicalWidth = 1060;
    static constexpr int logicalHeight = 740;

    // The canvas every control lives on; its paint is the editor's paintBody.
    class Body : public juce::Component
    {
    public:
        // Opaque: the wood covers all of it, so nothing behind it is painted.
        explicit Body (Lirondo4Editor& ownerEditor) : owner (ownerEditor) { setOpaque (true); }
        ~Body() override = default;
        void paint (juce::Graphics& g) override { owner.paintBody (g); }

        Lirondo4Editor& owner;
    };

    // Z and X move the computer keyboard's octave; every other key goes on to the on-screen keyboard.
    class OctaveKeys : public juce::KeyListener
    {
    public:
        explicit OctaveKeys (Lirondo4Editor* ownerEditor) : editor (ownerEditor) {}
        ~OctaveKeys() override = default;
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

        Lirondo4Editor* editor;
    };

    // The sound list, rebuilt from the patch folder each time it opens.
    class SoundBox : public juce::ComboBox
    {
    public:
        void showPopup() override;

        std::function<void()> beforePopup;
    };

    class RandomJob;

    // One knob panel, in body coordinates.
    struct SectionBox
    {
        juce::String name;
        int x, y, width, height;
    };

    // The window's size limits at the fixed aspect ratio. A size changed in both directions (a host's
    // resize, a corner drag) becomes the largest box of that ratio inside it, never one that overflows.
    struct SizeLimits : public juce::ComponentBoundsConstrainer
    {
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight) override;
    };

    void paintBody (juce::Graphics& g);
    // What lies above the wood and stays still; painted once per scale and view into the backdrop.
    void paintStillLayers (juce::Graphics& g);

    // The timer's view of the processor and the small controls.
    void syncPatchDisplay();
    // Copies the display block and the newest output into the screen and computes its spectrum.
    void refreshScreen();
    // Repaints the wood's strips that moved by a whole pixel, except where opaque controls cover them.
    void repaintMovedWood();
    // The body's areas that visible opaque controls paint whole: the wood behind them never shows.
    juce::RectangleList<int> opaqueControls() const;
    void toggleWorkbench();
    void silenceAllVoices();
    void toneChosen();

    // The sound list, loading and saving.
    void refreshPatchList (bool rescan);
    void soundChosen();
    // The dialogs answer with the chosen file (an empty one when cancelled).
    void loadPatch();
    void loadChosenPatch (const juce::File& file);
    void loadListedPatch (const juce::File& file);
    void savePatch();
    void saveChosenPatch (const juce::File& chosen);
    void writePatchTo (const juce::File& file);
    void replaceSound (const Lro::PatchSnapshot& sound);
    void reportUnreadablePatch (const juce::File& file);

    // The randomiser and the undo history.
    void startRandomJob (bool vary);
    void applyRandomResult (const Lro::PatchSnapshot& result);
    void keepSoundWithoutResult();
    void readyForNextRandomJob();
    void undoLast();

    Lirondo4Processor& processorRef;
    SizeLimits sizeLimits;
    LroUi::Look look;
    Body body { *this };
    SoundBox soundBox;
    juce::Array<juce::File> patchFiles;
    juce::ComboBox toneBox;
    juce::ComboBox characterBox;
    juce::TextButton allOffButton { "All off" };
    juce::TextButton workbenchButton { "Workbench" };
    juce::TextButton loadButton { "Load" };
    juce::TextButton saveButton { "Save" };
    juce::TextButton randomiseButton { "Randomise" };
    juce::TextButton varyButton { "Vary" };
    juce::TextButton undoButton { "Undo" };
    juce::OwnedArray<juce::TextButton> lockButtons;
    std::vector<Lro::PatchSnapshot> undoHistory;
    std::unique_ptr<RandomJob> randomJob;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::OwnedArray<LroUi::Knob> knobs;
    LroUi::Screen screen;
    std::unique_ptr<LroUi::Workbench> workbench;
    juce::MidiKeyboardComponent keyboard;
    std::vector<SectionBox> sections;
    juce::Image woodImage;
    juce::Image logoImage;
    // The wood and the still layers above it, composed at the display's resolution.
    LroUi::Backdrop backdrop;
    float woodPhase = 0.0f;
    float woodLevel = 0.0f;
    float paintedLevel = -1.0f;
    float peakHold = 0.0f;
    int keyOctave = 4;
    bool keyboardFocused = false;
    // Ticks in a row that the keyboard has held the focus; settled after focusSettleTicks.
    int focusHeldTicks = 0;
    static constexpr int focusSettleTicks = 10;
    OctaveKeys octaveKeys { this };
    juce::String shownPatchName;
    // The lock buttons carry tooltips; a window of the editor's own shows them in every host.
    juce::TooltipWindow tooltipWindow { this };
    // Every file dialog and message box of the editor goes through these; tests replace them.
    LroUi::Dialogs dialogs = LroUi::Dialogs::onScreen (*this, fileChooser);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lirondo4Editor)
};
