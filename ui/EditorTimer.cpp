#include "ui/Lirondo4Editor.h"

#include "engine/sound/Tones.h"
#include "processor/Lirondo4Processor.h"

#include <array>
#include <cmath>
#include <cwctype>

namespace
{
constexpr int ringMask = Lirondo4Processor::scopeSize - 1;
constexpr int fftSize = LroUi::Screen::fftSize;

// Hann window over the newest 4096 output samples.
const std::array<float, fftSize>& hannWindow()
{
    static const auto window = []
    {
        std::array<float, fftSize> w {};
        for (int i = 1; i < fftSize; ++i)
            w[(size_t) i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) (fftSize - 1));
        return w;
    }();
    return window;
}

// Both sine terms of the wood's ripple repeat after 20 pi (the slower one runs at 0.7 times the phase).
constexpr float woodPhasePeriod = 20.0f * juce::MathConstants<float>::pi;

// The letters of the on-screen keyboard's key mapping, from C upwards.
constexpr const char* noteKeys = "awsedftgyhujkolp;";

// Releases every note that the computer keys or the mouse hold on the keyboard (its key mapping is
// rebuilt as it was), so that a note never hangs when the keys start to mean other notes.
void releaseHeldKeys (juce::MidiKeyboardComponent& keyboard)
{
    keyboard.clearKeyMappings();
    for (int offset = 0; noteKeys[offset] != 0; ++offset)
        keyboard.setKeyPressForNote ({ noteKeys[offset], 0, 0 }, offset);
}

// The window the editor lives in holds the system's keyboard focus.
bool ownWindowIsActive (const juce::Component& editor)
{
    const auto* peer = editor.getPeer();
    return peer != nullptr && peer->isFocused();
}
} // namespace

void Lirondo4Editor::timerCallback()
{
    // Standalone only, and only while its window is the active one: never take the focus from another
    // program's window. Plug-ins never take it.
    // The window's own activation focuses a component of its choice, possibly after the keyboard took the
    // focus: the keyboard asks again on every tick until it has held the focus for a few ticks in a row.
    if (! keyboardFocused && processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        if (keyboard.hasKeyboardFocus (false))
        {
            keyboardFocused = ++focusHeldTicks >= focusSettleTicks;
        }
        else
        {
            focusHeldTicks = 0;
            if (keyboard.isShowing() && ownWindowIsActive (*this))
                keyboard.grabKeyboardFocus();
        }
    }

    syncPatchDisplay();

    if (screen.isVisible())
        refreshScreen();

    const float spread = processorRef.paramValues[Lro::Row::spread]->load();
    const float drift = processorRef.paramValues[Lro::Row::drift]->load();

    const float target = juce::jlimit (0.0f, 3.5f, processorRef.outputLevel.load() * 45.0f);
    woodLevel += (target - woodLevel) * (target > woodLevel ? 0.25f : 0.06f);
    woodPhase = std::fmod (woodPhase + (1.0f + 0.12f * spread + 2.5f * drift) / 30.0f, woodPhasePeriod);
    peakHold = juce::jmax (0.85f * peakHold, processorRef.outputPeak.load());

    body.repaint (874, 22, 172, 16); // the peak meter

    // A quiet, settled level leaves the wood where it is.
    if (woodLevel > 0.02f || std::abs (woodLevel - paintedLevel) > 0.005f)
    {
        paintedLevel = woodLevel;
        repaintMovedWood();
    }
}

void Lirondo4Editor::repaintMovedWood()
{
    auto moved = backdrop.follow (woodPhase, woodLevel);
    moved.subtract (opaqueControls());

    for (const auto& area : moved)
        body.repaint (area);
}

juce::RectangleList<int> Lirondo4Editor::opaqueControls() const
{
    juce::RectangleList<int> covered;
    for (auto* child : body.getChildren())
        if (child->isVisible() && child->isOpaque() && ! child->isTransformed())
            covered.add (child->getBounds());
    return covered;
}

void Lirondo4Editor::refreshScreen()
{
    {
        const juce::SpinLock::ScopedLockType lock (processorRef.displayLock);
        screen.displayCopy = processorRef.displayBlock;
    }

    screen.noteShown = screen.displayCopy.note >= 0;
    if (screen.noteShown)
        screen.lastNote = screen.displayCopy.note;

    // The newest 4096 output samples, oldest first, read without a lock: they only feed the display.
    const int p = processorRef.scopeWritePos.load (std::memory_order_relaxed);
    const auto& window = hannWindow();
    for (int i = 0; i < fftSize; ++i)
        screen.fftData[i] = window[(size_t) i]
                            * processorRef.scopeRing[(p - fftSize + i) & ringMask].load (std::memory_order_relaxed);
    std::fill (screen.fftData + fftSize, screen.fftData + 2 * fftSize, 0.0f);

    screen.fft.performFrequencyOnlyForwardTransform (screen.fftData, false);

    for (int k = 0; k < LroUi::Screen::spectrumBins; ++k)
        screen.spectrumDb[k] = 0.5f * screen.spectrumDb[k]
                               + 0.5f * (20.0f * std::log10 (4.0f * screen.fftData[k] / (float) fftSize + 1e-9f));

    if (screen.pictureChanged())
        screen.repaint();
}

void Lirondo4Editor::syncPatchDisplay()
{
    const auto name = processorRef.getPatchName();

    if (name != shownPatchName)
    {
        shownPatchName = name;

        if (processorRef.isFactory())
        {
            soundBox.setSelectedId (processorRef.getCurrentProgram() + 1, juce::dontSendNotification);
        }
        else
        {
            int listed = -1;
            for (int i = 0; i < patchFiles.size() && listed < 0; ++i)
                if (patchFiles.getReference (i).getFileNameWithoutExtension() == name)
                    listed = i;

            if (listed >= 0)
                soundBox.setSelectedId (1000 + listed, juce::dontSendNotification);
            else
                soundBox.setText (name, juce::dontSendNotification);
        }

        undoButton.setEnabled (! undoHistory.empty());
    }

    // A tone index from a state can be anything up to the largest int: beyond the menu it selects nothing.
    const auto tone = processorRef.getTone();
    const int toneId = tone < 0 ? 100 : (tone < Lro::toneNames().size() ? tone + 1 : 0);
    toneBox.setSelectedId (toneId, juce::dontSendNotification);
}

void Lirondo4Editor::toggleWorkbench()
{
    const bool on = workbenchButton.getToggleState();

    workbench->setVisible (on);
    screen.setVisible (! on);
    for (auto* knob : knobs)
        knob->setVisible (! on);
    toneBox.setVisible (! on);

    workbenchButton.setButtonText (on ? "Player" : "Workbench");
    backdrop.overlayChanged();
    body.repaint();
}

void Lirondo4Editor::silenceAllVoices() { ++processorRef.voiceResetCount; }

void Lirondo4Editor::toneChosen()
{
    const int id = toneBox.getSelectedId();
    if (id >= 1 && id <= 99)
        processorRef.selectTone (id - 1);
}

bool Lirondo4Editor::OctaveKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto c = std::towlower ((wint_t) key.getTextCharacter());
    if (c != L'z' && c != L'x')
        return false;

    auto& owner = *editor;
    const int octave = juce::jlimit (2, 6, owner.keyOctave + (c == L'z' ? -1 : 1));

    if (octave != owner.keyOctave)
    {
        releaseHeldKeys (owner.keyboard);
        owner.keyOctave = octave;
        owner.keyboard.setKeyPressBaseOctave (octave + 1);
    }

    owner.body.repaint (16, 722, 400, 17); // the help line names the octave
    return true;
}
