#include "processor/Lirondo4Processor.h"

#include <juce_events/juce_events.h>

#include <cstdint>

namespace
{
// One processor for the whole run, as a host keeps one while it restores states into it.
Lirondo4Processor& processor()
{
    static Lirondo4Processor* instance = []
    {
        juce::MessageManager::getInstance();
        auto* created = new Lirondo4Processor();
        created->prepareToPlay (48000.0, 64);
        return created;
    }();
    return *instance;
}
} // namespace

// A host's state block from anywhere: restoring it must be harmless, the state it leaves must restore
// again, and the sound it leaves must render.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = processor();
    p.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    p.processBlock (buffer, midi);
    midi.clear();
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    p.processBlock (buffer, midi);
    return 0;
}
