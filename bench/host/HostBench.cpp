// The built VST3 (or any VST3 given on the command line) in JUCE's hosting, as a player's host runs it:
// an eight-note chord struck and held for nine seconds at 48 kHz, rendered as fast as it goes. Prints
// the real-time factor (seconds of audio per second of wall time, higher is better) of each run and
// their median. A benchmark, not a test: nothing here runs in CI.
//
//     lirondo4_host_bench [plug-in.vst3] [block size] [runs]

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double heldSeconds = 9.0;
constexpr int chord[8] = { 36, 43, 48, 55, 60, 64, 67, 72 };

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::File& bundle, int block)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
    if (instance == nullptr)
        std::cerr << error << std::endl;
    return instance;
}

// Seconds of wall time for one held chord, from a fresh start of the plug-in's processing.
double renderChord (juce::AudioPluginInstance& plugin, int block)
{
    plugin.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (std::max (2, plugin.getTotalNumOutputChannels()), block);
    juce::MidiBuffer midi;
    const int blocks = (int) (heldSeconds * rate) / block;

    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (b == 0)
            for (int note : chord)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
    const auto end = std::chrono::steady_clock::now();
    midi.clear();
    for (int note : chord)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    plugin.processBlock (buffer, midi);
    plugin.releaseResources();
    return std::chrono::duration<double> (end - start).count();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                       : juce::File (LIRONDO4_ARTEFACTS).getChildFile ("VST3/Lirondo4.vst3");
    const int block = argc > 2 ? juce::jlimit (16, 8192, juce::String (argv[2]).getIntValue()) : 512;
    const int runs = argc > 3 ? juce::jlimit (1, 100, juce::String (argv[3]).getIntValue()) : 5;

    juce::VST3PluginFormat format;
    auto plugin = load (format, bundle, block);
    if (plugin == nullptr)
    {
        std::cerr << "no VST3 plug-in in " << bundle.getFullPathName() << std::endl;
        return 1;
    }

    std::vector<double> factors;
    for (int run = 0; run < runs; ++run)
    {
        factors.push_back (heldSeconds / renderChord (*plugin, block));
        std::cout << plugin->getName() << " run " << run + 1 << ": " << factors.back() << "x real time" << std::endl;
    }
    std::sort (factors.begin(), factors.end());
    std::cout << plugin->getName() << " median: " << factors[factors.size() / 2] << "x real time (" << block
              << "-sample blocks at 48 kHz, 8-note chord held " << heldSeconds << " s)" << std::endl;
    return 0;
}
