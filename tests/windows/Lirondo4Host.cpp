// A small VST3 host for the plug-in tests, built for Windows (run under Wine) and for Linux from
// this one file:
//   lirondo4_host check   <plugin>          identity, parameters, latency, bus, finite audio, programs,
//                                           a program the host chooses, NaN and infinity from the host,
//                                           state round trip
//   lirondo4_host render  <plugin> <wav>    renders the test notes at 48 kHz to a float WAV file
//   lirondo4_host compare <wav> <wav>       the second render must match the first
//   lirondo4_host version <file>...         (Windows) each file's version resource names the product
// <plugin> is the .vst3 bundle on Linux and the binary inside it (Contents/x86_64-win/) on Windows.
// Each command ends with the line "N passed, N failed" and exits non-zero on a failure.

#include "host/HostChecks.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>
#include <iostream>
#include <memory>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{

constexpr double renderRate = 48000.0;
constexpr int renderBlock = 256;
constexpr double renderSeconds = 3.0;

// The difference may stay this far below the first render's RMS level. The two builds run the same
// code on the same SSE arithmetic; they differ only where the C runtimes' maths functions (sin, exp,
// pow, tanh) round their last bit differently, about 1e-7 relative per call, which the feedback lines
// carry on but do not grow past about -110 dB over a few seconds. A real fault (a missed or late
// note, a sample of offset, another voice taken, a sub-block split elsewhere) differs by -40 dB or more.
constexpr double toleranceDb = -80.0;

struct Plugin
{
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

bool load (Plugin& plugin, const juce::String& path, double rate, LroHost::Checker& c)
{
    plugin.formats.addFormat (new juce::VST3PluginFormat());
    auto& format = *plugin.formats.getFormat (0);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);
    c.expect (found.size() == 1, "plug-ins found in " + path + ": " + juce::String (found.size()));

    if (found.isEmpty())
        return false;

    plugin.description = *found[0];
    juce::String error;
    plugin.instance = plugin.formats.createPluginInstance (plugin.description, rate, 512, error);
    c.expect (plugin.instance != nullptr, "instance created " + error);
    return plugin.instance != nullptr;
}

int check (const juce::String& path)
{
    LroHost::Checker c;
    Plugin plugin;

    if (load (plugin, path, 44100.0, c))
    {
        auto& p = *plugin.instance;
        LroHost::checkIdentity (c, plugin.description);
        c.expect (p.getName() == "Lirondo4", "instance name " + LroHost::quoted (p.getName()));
        c.expect (p.acceptsMidi() && ! p.producesMidi(), "MIDI in, no MIDI out");
        LroHost::checkParameters (c, p);
        LroHost::checkBuses (c, p);
        LroHost::checkLatency (c, p, 44100.0);
        LroHost::checkLatency (c, p, 48000.0);
        LroHost::checkFiniteAudio (c, LroHost::render (p, renderRate, renderBlock, renderSeconds));
        LroHost::checkPrograms (c, p, true);
        LroHost::checkProgramChange (c, p, 4, true, renderRate);
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
            LroHost::checkNonFiniteValues (c, p, bad, renderRate);

        Plugin fresh;
        if (load (fresh, path, renderRate, c))
            LroHost::checkStateRoundTrip (c, p, *fresh.instance, renderRate, true);
        fresh.instance.reset();
    }

    plugin.instance.reset();
    return c.finish();
}

int render (const juce::String& path, const juce::File& wav)
{
    LroHost::Checker c;
    Plugin plugin;

    if (load (plugin, path, renderRate, c))
    {
        const auto audio = LroHost::render (*plugin.instance, renderRate, renderBlock, renderSeconds);
        LroHost::checkFiniteAudio (c, audio);
        wav.deleteFile();
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (wav), renderRate,
                                    (unsigned int) audio.getNumChannels(), 32, {}, 0));
        c.expect (writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()),
                  "written to " + wav.getFullPathName());
    }

    plugin.instance.reset();
    return c.finish();
}

bool read (const juce::File& wav, juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));

    if (reader == nullptr)
        return false;

    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    return reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
}

double toDb (double ratio) { return ratio > 0.0 ? 20.0 * std::log10 (ratio) : -1000.0; }

int compare (const juce::File& first, const juce::File& second)
{
    LroHost::Checker c;
    juce::AudioBuffer<float> a, b;
    c.expect (read (first, a), "read " + first.getFullPathName());
    c.expect (read (second, b), "read " + second.getFullPathName());
    c.expect (a.getNumChannels() == 2 && b.getNumChannels() == 2, "both renders are stereo");
    c.expect (a.getNumSamples() == b.getNumSamples() && a.getNumSamples() > 0,
              "lengths " + juce::String (a.getNumSamples()) + " and " + juce::String (b.getNumSamples()));
    LroHost::checkFiniteAudio (c, a);
    LroHost::checkFiniteAudio (c, b);

    if (c.failed == 0)
    {
        double signal = 0.0, difference = 0.0, worst = 0.0;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const double x = a.getSample (ch, i);
                const double d = x - (double) b.getSample (ch, i);
                signal += x * x;
                difference += d * d;
                worst = juce::jmax (worst, std::abs (d));
            }

        const auto count = (double) (a.getNumChannels() * a.getNumSamples());
        const auto signalRms = std::sqrt (signal / count);
        const auto differenceRms = std::sqrt (difference / count);
        std::cout << "signal RMS " << toDb (signalRms) << " dBFS, difference RMS " << toDb (differenceRms)
                  << " dBFS, largest difference " << worst << std::endl;

        // Silence must match exactly; sound within the tolerance.
        c.expect (differenceRms <= signalRms * std::pow (10.0, toleranceDb / 20.0),
                  "difference " + juce::String (toDb (differenceRms) - toDb (signalRms), 1)
                      + " dB against the signal, allowed " + juce::String (toleranceDb) + " dB");
    }

    return c.finish();
}

#if JUCE_WINDOWS
juce::String versionString (const void* data, const wchar_t* key)
{
    void* value = nullptr;
    UINT length = 0;
    const auto path = juce::String ("\\StringFileInfo\\040904E4\\") + juce::String (key);

    if (VerQueryValueW (data, path.toWideCharPointer(), &value, &length) == 0 || length == 0)
        return {};

    return juce::String (static_cast<const wchar_t*> (value));
}

int version (const juce::StringArray& files)
{
    LroHost::Checker c;

    for (const auto& file : files)
    {
        DWORD ignored = 0;
        const auto size = GetFileVersionInfoSizeW (file.toWideCharPointer(), &ignored);
        c.expect (size > 0, "version resource in " + file);

        if (size == 0)
            continue;

        juce::HeapBlock<char> data (size);
        c.expect (GetFileVersionInfoW (file.toWideCharPointer(), 0, size, data.get()) != 0, "version read");

        const std::pair<const wchar_t*, const char*> expected[] = {
            { L"CompanyName", "Tovena" },
            { L"ProductName", "Lirondo4" },
            { L"FileVersion", "0.1.0" },
            { L"ProductVersion", "0.1.0" },
        };

        for (const auto& [key, value] : expected)
        {
            const auto found = versionString (data.get(), key);
            c.expect (found == value, juce::String (key) + " of " + file + " is " + LroHost::quoted (found));
        }

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        c.expect (VerQueryValueW (data.get(), L"\\", reinterpret_cast<void**> (&fixed), &length) != 0
                      && fixed != nullptr && fixed->dwFileVersionMS == MAKELONG (1, 0) && fixed->dwFileVersionLS == 0,
                  "numeric file version of " + file + " is 0.1.0.0");
    }

    return c.finish();
}
#endif

} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 2 && args[0] == "check")
        return check (args[1]);

    if (args.size() == 3 && args[0] == "render")
        return render (args[1], juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));

    if (args.size() == 3 && args[0] == "compare")
        return compare (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]),
                        juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));

   #if JUCE_WINDOWS
    if (args.size() >= 2 && args[0] == "version")
    {
        auto files = args;
        files.remove (0);
        return version (files);
    }
   #endif

    std::cout << "usage: lirondo4_host check <plugin> | render <plugin> <wav> | compare <wav> <wav>"
              << std::endl;
    return 2;
}
