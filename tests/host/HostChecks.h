#pragma once

// What every host test checks of a loaded Lirondo4 plug-in, whatever its format or platform: the
// identity, the 80 table parameters with their names and default texts, the latency, the output bus
// and finite audio from notes. Header-only so that the Linux and the Windows host programs share it.

#include "engine/sound/FactoryPrograms.h"
#include "engine/text/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>

namespace LroHost
{

struct Checker
{
    int passed = 0;
    int failed = 0;

    void expect (bool ok, const juce::String& what)
    {
        if (ok)
        {
            ++passed;
            return;
        }

        ++failed;
        std::cout << "FAILED: " << what << std::endl;
    }

    // The closing line CI reads.
    int finish() const
    {
        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    }
};

inline juce::String quoted (const juce::String& s) { return "\"" + s + "\""; }

inline void checkIdentity (Checker& c, const juce::PluginDescription& d)
{
    c.expect (d.name == "Lirondo4", "name is " + quoted (d.name));
    c.expect (d.manufacturerName == "Tovena", "manufacturer is " + quoted (d.manufacturerName));
    c.expect (d.isInstrument, "is an instrument");
    if (d.pluginFormatName != "LV2") // an LV2 description carries no version
        c.expect (d.version == "0.1.0", "version is " + quoted (d.version));
    c.expect (d.numInputChannels == 0, "input channels: " + juce::String (d.numInputChannels));
    c.expect (d.numOutputChannels == 2, "output channels: " + juce::String (d.numOutputChannels));
}

// The wrapper adds parameters of its own (bypass, program, MIDI controllers); the table's rows come
// first, in row order.
inline bool isWrapperParameter (juce::AudioPluginInstance& p, juce::AudioProcessorParameter& param)
{
    const auto name = param.getName (128);
    return &param == p.getBypassParameter() || name == "Program" || name.startsWith ("MIDI CC ");
}

inline void checkParameters (Checker& c, juce::AudioPluginInstance& p)
{
    juce::Array<juce::AudioProcessorParameter*> table;

    for (auto* param : p.getParameters())
        if (! isWrapperParameter (p, *param))
            table.add (param);

    c.expect (table.size() == Lro::numParams, "table parameters: " + juce::String (table.size()));

    for (int row = 0; row < juce::jmin (table.size(), Lro::numParams); ++row)
    {
        auto& param = *table[row];
        const auto& spec = Lro::paramSpecs[row];
        const auto name = param.getName (128);
        const auto text = param.getText (param.getDefaultValue(), 128);
        const auto expected = Lro::formatParamValue (row, spec.def);
        c.expect (name == spec.name, "row " + juce::String (row) + " name " + quoted (name)
                                         + ", expected " + quoted (spec.name));
        c.expect (text == expected, "row " + juce::String (row) + " default text " + quoted (text)
                                        + ", expected " + quoted (expected));
    }
}

// The limiter's look-ahead: max(8, round(0.0015 x rate)).
inline int expectedLatency (double rate) { return juce::jmax (8, juce::roundToInt (0.0015 * rate)); }

// A plug-in that sets its latency while it is being activated reports the change through the host's
// run loop (at once where the plug-in shares the host's message thread, as on Windows; later from
// the plug-in's own message thread on Linux), so the loop runs until the report is in, or for ten
// seconds, far longer than any busy machine takes.
inline void waitForLatency (juce::AudioPluginInstance& p, int latency)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (p.getLatencySamples() != latency && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

inline void checkLatency (Checker& c, juce::AudioPluginInstance& p, double rate)
{
    p.prepareToPlay (rate, 512);
    waitForLatency (p, expectedLatency (rate));

    c.expect (p.getLatencySamples() == expectedLatency (rate),
              "latency at " + juce::String (rate) + " Hz: " + juce::String (p.getLatencySamples()));
    p.releaseResources();
}

inline void checkBuses (Checker& c, juce::AudioPluginInstance& p)
{
    c.expect (p.getBusCount (true) == 0, "input buses: " + juce::String (p.getBusCount (true)));
    c.expect (p.getBusCount (false) == 1, "output buses: " + juce::String (p.getBusCount (false)));

    if (auto* bus = p.getBus (false, 0))
    {
        c.expect (bus->getDefaultLayout() == juce::AudioChannelSet::stereo(),
                  "output bus layout " + bus->getDefaultLayout().getDescription());
        c.expect (bus->getName() == "Output", "output bus name " + quoted (bus->getName()));
    }
}

// A chord, a single note with the sustain pedal and a short high note: MIDI channel 1 and 3.
inline juce::MidiMessageSequence testNotes (double rate)
{
    juce::MidiMessageSequence seq;
    const auto at = [rate] (double seconds) { return std::round (seconds * rate); };

    for (int note : { 48, 55, 60, 64 })
    {
        seq.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), at (0.05));
        seq.addEvent (juce::MidiMessage::noteOff (1, note), at (0.9));
    }

    seq.addEvent (juce::MidiMessage::controllerEvent (3, 64, 127), at (1.0));
    seq.addEvent (juce::MidiMessage::noteOn (3, 57, (juce::uint8) 80), at (1.0));
    seq.addEvent (juce::MidiMessage::noteOff (3, 57), at (1.3));
    seq.addEvent (juce::MidiMessage::controllerEvent (3, 64, 0), at (1.8));
    seq.addEvent (juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127), at (2.0));
    seq.addEvent (juce::MidiMessage::noteOff (1, 84), at (2.2));
    seq.updateMatchedPairs();
    return seq;
}

// Renders the test notes in blocks of blockSize samples.
inline juce::AudioBuffer<float> render (juce::AudioPluginInstance& p, double rate, int blockSize,
                                        double seconds)
{
    p.enableAllBuses();
    p.prepareToPlay (rate, blockSize);

    const auto total = (int) std::round (seconds * rate);
    const auto channels = juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (p.getTotalNumOutputChannels(), total);
    juce::AudioBuffer<float> block (channels, blockSize);
    const auto notes = testNotes (rate);
    int next = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, total - start);
        juce::MidiBuffer midi;

        while (next < notes.getNumEvents() && notes.getEventTime (next) < start + n)
        {
            const auto& m = notes.getEventPointer (next)->message;
            midi.addEvent (m, (int) notes.getEventTime (next) - start);
            ++next;
        }

        block.setSize (channels, n, false, false, true);
        block.clear();
        p.processBlock (block, midi);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }

    p.releaseResources();
    return out;
}

inline void checkFiniteAudio (Checker& c, const juce::AudioBuffer<float>& audio)
{
    int bad = 0;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                ++bad;

    c.expect (audio.getNumChannels() == 2, "rendered channels: " + juce::String (audio.getNumChannels()));
    c.expect (bad == 0, juce::String (bad) + " samples are not finite");
}

// The table's parameters by name: an LV2 host lists them by symbol, not in row order.
inline std::map<juce::String, juce::AudioProcessorParameter*> tableParametersByName (juce::AudioPluginInstance& p)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* param : p.getParameters())
        if (! isWrapperParameter (p, *param))
            byName[param->getName (128)] = param;
    return byName;
}

// Lets a plug-in's asynchronous reports (latency, parameter and program changes) reach the host.
inline void pumpMessages (juce::AudioPluginInstance& p, double rate)
{
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumOutputChannels()), 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 10; ++i)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    }
    juce::ignoreUnused (rate);
}

// As pumpMessages, then on until the host shows what the check looks for, or for ten seconds more, far
// longer than any busy machine takes.
inline void pumpMessagesUntil (juce::AudioPluginInstance& p, double rate, const std::function<bool()>& settled)
{
    pumpMessages (p, rate);
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! settled() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (p, rate);
}

// The nine factory programs by name. An LV2 host lists them as presets, in an order of its own.
inline void checkPrograms (Checker& c, juce::AudioPluginInstance& p, bool inProgramOrder)
{
    const auto& programs = Lro::factoryPrograms();
    c.expect (p.getNumPrograms() == (int) programs.size(), "programs: " + juce::String (p.getNumPrograms()));

    juce::StringArray hosted;
    for (int i = 0; i < p.getNumPrograms(); ++i)
        hosted.add (p.getProgramName (i));

    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& name = programs[i].name;
        const bool found = inProgramOrder ? hosted[(int) i] == name : hosted.contains (name);
        c.expect (found, "program " + juce::String ((int) i) + " " + quoted (name) + " among " + hosted.joinIntoString (", "));
    }
}

// A table row's plain value as the host holds it: VST3 hosts normalise over the row's own (skewed,
// stepped) range, LV2 hosts linearly over the port's range.
inline float hostedPlainValue (juce::AudioProcessorParameter& param, int row, bool vst3)
{
    const auto& spec = Lro::paramSpecs[row];
    if (! vst3)
        return spec.min + param.getValue() * (spec.max - spec.min);

    const juce::NormalisableRange<float> range { spec.min, spec.max, spec.integer ? 1.0f : 0.0f,
                                                 spec.logSkew ? Lro::logSkewFor (spec) : 1.0f };
    return range.convertFrom0to1 (param.getValue());
}

inline int rowNamed (const juce::String& name)
{
    for (int row = 0; row < Lro::numParams; ++row)
        if (name == Lro::paramSpecs[row].name)
            return row;
    return -1;
}

// Chooses factory program `index` the way a host does: through the wrapper's program parameter where
// there is one (VST3: the host hands the change on, and the plug-in gets it with the next processed
// block), else through the host's program list, found by name (an LV2 host lists presets in an
// order of its own). After the plug-in's reports are in, the host must show all 80 of the program's
// values, each with its text.
inline void checkProgramChange (Checker& c, juce::AudioPluginInstance& p, int index, bool vst3, double rate)
{
    const auto& program = Lro::factoryPrograms()[(size_t) index];
    p.enableAllBuses();
    p.prepareToPlay (rate, 512);

    juce::AudioProcessorParameter* programParameter = nullptr;
    for (auto* param : p.getParameters())
        if (param->getName (128) == "Program")
            programParameter = param;

    if (vst3)
    {
        c.expect (programParameter != nullptr, "the VST3 wrapper offers a program parameter");
        if (programParameter != nullptr)
            programParameter->setValueNotifyingHost ((float) index / (float) (p.getNumPrograms() - 1));
    }
    else
    {
        int hosted = -1;
        for (int i = 0; i < p.getNumPrograms(); ++i)
            if (p.getProgramName (i) == program.name)
                hosted = i;
        c.expect (hosted >= 0, "the host lists " + quoted (program.name));
        p.setCurrentProgram (hosted);
    }

    // The rows whose value or text the host does not show as the program holds them.
    const auto unshown = [&]
    {
        juce::StringArray wrong;
        int shown = 0;
        for (auto* param : p.getParameters())
        {
            const int row = isWrapperParameter (p, *param) ? -1 : rowNamed (param->getName (128));
            if (row < 0)
                continue;

            const auto& spec = Lro::paramSpecs[row];
            const float plain = hostedPlainValue (*param, row, vst3);
            const float expected = program.values[row];
            const auto text = param->getCurrentValueAsText();
            // VST3 shows the instrument's own text, LV2 the plain value.
            const bool textMatches = vst3 ? text == (row == Lro::Row::sieve ? Lro::partialSetNames[juce::roundToInt (plain)]
                                                                            : Lro::formatParamValue (row, plain))
                                          : std::abs (text.getFloatValue() - plain) <= std::abs (plain) * 1e-3f + 1e-3f;
            const bool valueMatches = std::abs (plain - expected) <= 1e-4f * (spec.max - spec.min) + 1e-4f * std::abs (expected);

            if (valueMatches && textMatches)
                ++shown;
            else
                wrong.add (program.name + " " + spec.id + ": the host shows " + juce::String (plain) + " as "
                           + quoted (text) + ", the program holds " + juce::String (expected));
        }
        if (shown != Lro::numParams)
            wrong.add (juce::String (shown) + " parameters show " + quoted (program.name));
        return wrong;
    };

    pumpMessagesUntil (p, rate, [&] { return (! vst3 || p.getCurrentProgram() == index) && unshown().isEmpty(); });

    if (vst3)
        c.expect (p.getCurrentProgram() == index, "the host shows program " + juce::String (p.getCurrentProgram()));
    for (const auto& wrong : unshown())
        c.expect (false, wrong);
    p.releaseResources();
}

// Every table parameter set to `bad` (NaN or an infinity, as a normalised value) by the host while a
// note plays: the output stays finite; then good values again, and the note sounds at once.
inline void checkNonFiniteValues (Checker& c, juce::AudioPluginInstance& p, float bad, double rate)
{
    const auto what = "parameters at " + juce::String (bad) + ": ";
    p.enableAllBuses();
    p.prepareToPlay (rate, 512);
    const auto channels = juce::jmax (2, p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;
    int nonFinite = 0;

    const auto play = [&] (int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    nonFinite += std::isfinite (x) ? 0 : 1;
                    peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : peak;
                }
        }
        return peak;
    };

    std::map<juce::AudioProcessorParameter*, float> good;
    for (auto* param : p.getParameters())
        if (! isWrapperParameter (p, *param))
            good[param] = param->getValue();

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    play (4);
    for (auto& [param, value] : good)
        param->setValueNotifyingHost (bad);
    play (40);
    c.expect (nonFinite == 0, what + juce::String (nonFinite) + " samples are not finite");

    for (auto& [param, value] : good)
        param->setValueNotifyingHost (value);
    const float peak = play (1);
    c.expect (nonFinite == 0, what + juce::String (nonFinite) + " samples are not finite after good values");
    // Sounding, if still quiet: the volume ramps back over 50 ms from what the bad values left.
    c.expect (peak > 1e-3f, what + "the block after good values peaks at " + juce::String (peak));
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    play (1);
    p.releaseResources();
}

// Chooses a program (where the host can read the program back), then sets every parameter through the
// host, saves the state and restores it into a fresh instance, which must show the same values and
// program. An LV2 host applies a preset by writing its port values itself, so there the round trip
// starts from the first program.
inline void checkStateRoundTrip (Checker& c, juce::AudioPluginInstance& original, juce::AudioPluginInstance& fresh,
                                 double rate, bool hostKnowsProgram)
{
    original.prepareToPlay (rate, 512);
    fresh.prepareToPlay (rate, 512);

    if (hostKnowsProgram)
    {
        original.setCurrentProgram (3);
        pumpMessagesUntil (original, rate, [&] { return original.getCurrentProgram() == 3; });
    }

    // A fresh instance only tells an LV2 host the values that change, so every value set here differs
    // from what a fresh instance holds (the first program). Whole-number rows are linear in every host,
    // so their values are put on a step one away from the first program's.
    const auto& first = Lro::factoryPrograms().front();
    auto changed = tableParametersByName (original);
    int index = 0;
    for (auto& [name, param] : changed)
    {
        auto value = std::fmod (0.05f + 0.137f * (float) index++, 1.0f);
        for (int row = 0; row < Lro::numParams; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            if (spec.integer && name == spec.name)
            {
                const float plain = first.values[row] + 1.0f <= spec.max ? first.values[row] + 1.0f : first.values[row] - 1.0f;
                value = (plain - spec.min) / (spec.max - spec.min);
            }
        }
        param->setValueNotifyingHost (value);
    }
    pumpMessages (original, rate);

    juce::MemoryBlock state;
    original.getStateInformation (state);
    c.expect (state.getSize() > 0, "state saved: " + juce::String ((int) state.getSize()) + " bytes");
    fresh.setStateInformation (state.getData(), (int) state.getSize());

    // The rows the fresh instance does not show as saved, and its program where the host can tell it.
    const auto unrestored = [&]
    {
        juce::StringArray wrong;
        auto restored = tableParametersByName (fresh);
        int same = 0;
        for (auto& [name, param] : changed)
        {
            const auto found = restored.find (name);
            const bool equal = found != restored.end() && std::abs (found->second->getValue() - param->getValue()) < 1e-5f;
            if (equal)
                ++same;
            else
                wrong.add ("restored " + name + ": "
                           + (found == restored.end() ? juce::String ("missing") : found->second->getCurrentValueAsText())
                           + ", saved " + param->getCurrentValueAsText());
        }
        if (same != Lro::numParams)
            wrong.add (juce::String (same) + " parameters restored");
        if (hostKnowsProgram && fresh.getCurrentProgram() != 3)
            wrong.add ("restored program: " + juce::String (fresh.getCurrentProgram()));
        return wrong;
    };

    pumpMessagesUntil (fresh, rate, [&] { return unrestored().isEmpty(); });
    for (const auto& wrong : unrestored())
        c.expect (false, wrong);

    original.releaseResources();
    fresh.releaseResources();
}

} // namespace LroHost
