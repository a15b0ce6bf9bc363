#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// JUCE installs its X error handlers only inside a JUCE application; without one, a request that a bare
// X server (no window manager) refuses would end the test program.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
