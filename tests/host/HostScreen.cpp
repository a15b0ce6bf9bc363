/*
 * Looks at an X display through a connection of its own, opened in the constructor and closed in
 * the destructor, and builds the waiting and checking helpers of the host tests on it. Pixel and
 * bounds reads feed yes-or-no checks; the pumping loop alternates such a check with wake-ups and
 * JUCE's message loop. Callers must confirm isOpen() first, because the methods that use the
 * connection don't test it for null.
 */
#include "host/HostScreen.h"

#include <X11/Xlib.h>

#include <atomic>
#include <X11/Xutil.h>

namespace LroHost
{
HostScreen::HostScreen() : display (XOpenDisplay (nullptr))
{
    if (display != nullptr)
        wakeAtom = XInternAtom (display, "LIRONDO4_TEST_WAKE", False);
}

HostScreen::~HostScreen()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

juce::Colour HostScreen::at (int x, int y) const
{
    // Reading the root window gives what the screen shows at that point, whichever window painted
    // it. The point must lie on the screen, or the server answers with a BadMatch error.
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: pixel 0x0b0806
    // becomes (11, 8, 6), opaque, unlike the transparent colour returned on failure.
    return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff));
}

juce::Rectangle<int> HostScreen::shownBounds (unsigned long window) const
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};
    int x = 0, y = 0;
    Window child;
    // The attributes hold a position relative to the parent window, so the window's own (0, 0) is
    // translated to root coordinates instead.
    if (! XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return {};
    return { x, y, attributes.width, attributes.height };
}

void HostScreen::wakeOwnersOf (unsigned long window)
{
    wake (window);
    XFlush (display);
}

void HostScreen::wake (unsigned long window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wakeAtom;
    event.xclient.format = 32;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events that client selected.
    XSendEvent (display, window, False, NoEventMask, &event);

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        wake (children[i]);
    if (children != nullptr)
        XFree (children);
}

bool pumpUntil (HostScreen& screen, juce::Component& hostWindow, const std::function<bool()>& check)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (! check())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        if (auto* peer = hostWindow.getPeer())
            screen.wakeOwnersOf ((unsigned long) peer->getNativeHandle());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    return true;
}

bool showsIdleEditor (const HostScreen& screen, juce::Point<int> origin)
{
    for (const auto& sample : idleEditorSamples)
        if (colourDistance (screen.at (origin.x + sample.x, origin.y + sample.y), sample.colour) > 3)
            return false;
    return true;
}

void runMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

void closeCarefully (std::unique_ptr<juce::Component> window)
{
    window->setVisible (false);
    window->removeFromDesktop();
    // Posted messages run in order, so once the marker has run, those queued before it have too.
    // Further rounds catch calls that were posted by those calls.
    for (int round = 0; round < 3; ++round)
    {
        std::atomic<bool> reached { false };
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        for (int wait = 0; wait < 100 && ! reached; ++wait)
            runMessages (5);
    }
    window.reset();
    runMessages (10);
}

bool isShownAt (const HostScreen& screen, juce::Component& hostWindow, juce::Rectangle<int> bounds)
{
    auto* peer = hostWindow.getPeer();
    return peer != nullptr && screen.shownBounds ((unsigned long) peer->getNativeHandle()) == bounds;
}
} // namespace LroHost
