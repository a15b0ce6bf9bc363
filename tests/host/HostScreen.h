#pragma once

// The private X server that a hosted plug-in's window shows on, seen from a connection of the test's
// own: its pixels, where a window is, and a wake-up for the programs that own windows.
//
// Why the wake-up: JUCE 7.0.5's Linux run loop reads X events only when its connection's socket turns
// readable. A call that waits for the server's reply outside that callback (the LV2 window embedding
// makes them, XSync among them) moves every event that has arrived into Xlib's queue, where nothing
// looks until more data comes in. A host on a desktop gets data all the time; on an idle private
// server the host can sit on the creation of the plug-in's window for good, leaving it in a 1 x 1
// holder. An empty message to each window makes its owner's socket readable, and its run loop then
// handles everything queued.

#include "support/ColourDistance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

struct _XDisplay;

namespace LroHost
{
class HostScreen
{
public:
    HostScreen();
    ~HostScreen();
    HostScreen (const HostScreen&) = delete;
    HostScreen& operator= (const HostScreen&) = delete;

    bool isOpen() const { return display != nullptr; }

    juce::Colour at (int x, int y) const;

    // The window's place on the screen while it is viewable (mapped, and all its ancestors too), else empty.
    juce::Rectangle<int> shownBounds (unsigned long window) const;

    // Sends an empty client message to the window and to every window inside it: each reaches the
    // program that made the window (the host, or the plug-in's own copy of JUCE), which ignores it.
    void wakeOwnersOf (unsigned long window);

private:
    void wake (unsigned long window);

    _XDisplay* display;
    unsigned long wakeAtom = 0;
};

// A plug-in's window shows in its own time (an LV2 user interface paints on its host's idle calls):
// pumps the host's messages, waking the owners of the host window's windows each round, until the
// check passes or a deadline far beyond any busy machine's delay passes. Whether it passed.
bool pumpUntil (HostScreen& screen, juce::Component& hostWindow, const std::function<bool()>& check);

// The host's window is on the screen at these bounds.
bool isShownAt (const HostScreen& screen, juce::Component& hostWindow, juce::Rectangle<int> bounds);

using LroTest::colourDistance;

// Colours only the instrument's own editor paints, at points of its canvas at scale 1: the meter's ink,
// the screen's ground, a white key.
struct CanvasSample
{
    int x, y;
    juce::Colour colour;
    const char* what;
};
inline const CanvasSample idleEditorSamples[] { { 900, 30, juce::Colour (0xff0b0806), "meter" },
                                                { 18, 494, juce::Colour (0xff1a0c05), "screen ground" },
                                                { 30, 702, juce::Colour (0xffefe4cc), "white key" } };

// Every sample shows, with the canvas's top-left corner at `origin` on the screen.
bool showsIdleEditor (const HostScreen& screen, juce::Point<int> origin);

void runMessages (int milliseconds);

// JUCE 7.0.5's LV2 hosting answers a configure event of the plug-in's window with an asynchronous call
// on its embedding component: a host that deletes the window with such a call pending crashes. Like a
// careful host, this hides the window and lets every pending call run before deleting it.
void closeCarefully (std::unique_ptr<juce::Component> window);
} // namespace LroHost
