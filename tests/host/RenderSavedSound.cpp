// Plays the same phrase on the sound each standalone settings file holds and prints, one line per
// file, the patch name and a digest of the rendered audio:  lirondo4_render_saved <settings>...
// Two files whose sounds are the same bit for bit print the same digest.

#include "processor/Lirondo4Processor.h"

#include <cstdint>
#include <iostream>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// The plug-in state the standalone program keeps in its settings, or an empty block.
juce::MemoryBlock savedState (const juce::File& settings)
{
    juce::MemoryBlock state;
    const auto xml = juce::XmlDocument::parse (settings.loadFileAsString());
    if (xml == nullptr)
        return state;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (value->getStringAttribute ("val"));

    return state;
}

// FNV-1a over the bytes: equal audio gives equal digests, and any changed bit another one.
juce::String digest (const juce::MemoryBlock& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        hash = (hash ^ (uint8_t) bytes[i]) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) hash);
}

// A chord held for a second and released, then a low note: three seconds of both channels.
juce::MemoryBlock renderPhrase (Lirondo4Processor& processor)
{
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MemoryOutputStream audio;

    for (int block = 0; block * blockSize < (int) (3.0 * rate); ++block)
    {
        juce::MidiBuffer midi;
        const int second = (int) rate / blockSize;
        if (block == 0)
            for (const int note : { 48, 55, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (block == second)
            for (const int note : { 48, 55, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        if (block == 2 * second)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), 0);

        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            audio.write (buffer.getReadPointer (channel), sizeof (float) * (size_t) blockSize);
    }

    return audio.getMemoryBlock();
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    int status = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File settings (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        const auto state = savedState (settings);
        if (state.isEmpty())
        {
            std::cout << argv[i] << ": no saved sound" << std::endl;
            status = 1;
            continue;
        }

        Lirondo4Processor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        const auto audio = renderPhrase (processor);
        std::cout << processor.getPatchName() << "\t" << digest (audio) << std::endl;
    }

    return status;
}
