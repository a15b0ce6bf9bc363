#pragma once

#include "processor/Lirondo4Processor.h"

#include <memory>
#include <vector>

// Drives a processor the way a host does: stereo blocks with MIDI, no device and no window.
struct ProcessorHarness
{
    std::unique_ptr<Lirondo4Processor> processor = std::make_unique<Lirondo4Processor>();
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    explicit ProcessorHarness (double rate = 48000.0, int maxBlock = 4096)
        : buffer (2, maxBlock)
    {
        if (rate > 0.0)
            processor->prepareToPlay (rate, maxBlock);
    }

    Lirondo4Processor& operator*() { return *processor; }
    Lirondo4Processor* operator->() { return processor.get(); }

    void setParam (int row, float plainValue)
    {
        auto* param = processor->parameters.getParameter (Lro::paramSpecs[row].id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    void noteOn (int note, int velocity = 100, int position = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), position);
    }
    void noteOff (int note, int position = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::noteOff (channel, note), position);
    }
    void controller (int number, int value, int position = 0, int channel = 1)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), position);
    }
    void raw (std::vector<juce::uint8> bytes, int position = 0)
    {
        midi.addEvent (bytes.data(), (int) bytes.size(), position);
    }

    // Processes one block of n samples with the queued MIDI, then forgets the MIDI.
    void run (int n)
    {
        buffer.setSize (2, n, false, false, true);
        processor->processBlock (buffer, midi);
        midi.clear();
    }

    // Renders `total` samples in blocks of `block`, appending the left channel to `out` if given.
    void render (int total, int block = 256, std::vector<float>* left = nullptr, std::vector<float>* right = nullptr)
    {
        for (int done = 0; done < total; done += block)
        {
            const int n = std::min (block, total - done);
            run (n);
            if (left != nullptr)
                left->insert (left->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            if (right != nullptr)
                right->insert (right->end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
    }
};
