#include "processor/Lirondo4Processor.h"

#include "engine/sound/Tones.h"

#include <cmath>

namespace
{
    bool isProgramIndex (int index)
    {
        return static_cast<unsigned int> (index) < static_cast<unsigned int> (Lro::factoryPrograms().size());
    }

    // The normalised value that gives the plain value back exactly where one does. The parameter keeps
    // the plain form of what it is given and the value tree reads that back through its normalised
    // form, so the plain value can come back one float step beside itself; a neighbouring normalised
    // value then hits it, and a captured sound (undo, a reloaded patch) returns bit for bit.
    float normalisedFor (const juce::RangedAudioParameter& param, float plainValue)
    {
        const auto plainFor = [&param] (float normalised)
        { return param.convertFrom0to1 (param.convertTo0to1 (param.convertFrom0to1 (normalised))); };

        const float nearest = param.convertTo0to1 (plainValue);
        if (plainFor (nearest) == plainValue)
            return nearest;

        float below = nearest, above = nearest;
        for (int step = 0; step < 4; ++step)
        {
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, 1.0f);
            if (plainFor (below) == plainValue)
                return below;
            if (plainFor (above) == plainValue)
                return above;
        }

        return nearest;
    }
}

int Lirondo4Processor::getNumPrograms() { return static_cast<int> (Lro::factoryPrograms().size()); }

// No lock: hosts may ask from any thread, and the value is a single word that only the message thread
// and setStateInformation write.
int Lirondo4Processor::getCurrentProgram() { return currentProgram; }

void Lirondo4Processor::setCurrentProgram (int index)
{
    if (! isProgramIndex (index))
        return;

    {
        const juce::ScopedLock lock (stateLock);
        currentProgram = index;
    }

    applyProgram (Lro::factoryPrograms()[static_cast<size_t> (index)]);
    ++voiceResetCount;

    // A host's program change arrives inside its wrapper's own parameter callbacks, where the
    // notifications applyProgram sent may go nowhere: the values are told again from the message thread.
    parameterAnnouncer.triggerAsyncUpdate();
}

void Lirondo4Processor::announceParameters()
{
    for (int row = 0; row < Lro::numParams; ++row)
        if (auto* param = parameters.getParameter (Lro::paramSpecs[row].id))
            param->setValueNotifyingHost (param->getValue());
}

const juce::String Lirondo4Processor::getProgramName (int index)
{
    if (! isProgramIndex (index))
        return {};

    return Lro::factoryPrograms()[static_cast<size_t> (index)].name;
}

int32_t Lirondo4Processor::getTone() const
{
    const juce::ScopedLock lock (stateLock);
    return tone;
}

juce::String Lirondo4Processor::getPatchName() const
{
    const juce::ScopedLock lock (stateLock);
    return patchName;
}

bool Lirondo4Processor::isFactory() const
{
    const juce::ScopedLock lock (stateLock);
    return factory;
}

void Lirondo4Processor::setTone (int32_t newTone)
{
    const juce::ScopedLock lock (stateLock);
    tone = newTone;
}

void Lirondo4Processor::setPatchName (const juce::String& newName)
{
    const juce::ScopedLock lock (stateLock);
    patchName = newName;
}

void Lirondo4Processor::setFactory (bool isFactorySound)
{
    const juce::ScopedLock lock (stateLock);
    factory = isFactorySound;
}

// The factory names are fixed.
void Lirondo4Processor::changeProgramName (int, const juce::String&) {}

void Lirondo4Processor::setRow (int row, float plainValue)
{
    // A range cannot limit NaN: a non-finite value leaves the row as it is.
    if (! std::isfinite (plainValue))
        return;

    // Through the host parameter, so the value is limited and snapped by its range and the host hears of it.
    if (auto* param = parameters.getParameter (Lro::paramSpecs[row].id))
        param->setValueNotifyingHost (normalisedFor (*param, plainValue));
}

void Lirondo4Processor::setSound (const Lro::ShapeData& shape, int32_t newTone, const juce::String& name,
                                  const juce::String& newCharacter, bool isFactorySound)
{
    // One lock for all of it, so that a host saving meanwhile gets the whole old or the whole new sound.
    const juce::ScopedLock lock (stateLock);
    handOffShape (shape);
    tone = newTone;
    patchName = name;
    character = newCharacter;
    factory = isFactorySound;
    writeExtraState();
}

void Lirondo4Processor::handOffShape (const Lro::ShapeData& shape)
{
    const juce::SpinLock::ScopedLockType lock (shapeLock);
    sharedShape = shape;
    shapeChanged.store (true);
}

Lro::ShapeData Lirondo4Processor::copySharedShape() const
{
    const juce::SpinLock::ScopedLockType lock (shapeLock);
    return sharedShape;
}

void Lirondo4Processor::applyProgram (const Lro::FactoryProgram& program)
{
    for (int row = 0; row < Lro::numParams; ++row)
        setRow (row, program.values[row]);

    setSound (program.shape, program.tone, program.name, "Any", true);
}

Lro::PatchSnapshot Lirondo4Processor::captureSnapshot() const
{
    Lro::PatchSnapshot snapshot;

    for (int row = 0; row < Lro::numParams; ++row)
        snapshot.values[row] = paramValues[row]->load();

    snapshot.shape = copySharedShape();

    const juce::ScopedLock lock (stateLock);
    snapshot.tone = tone;
    snapshot.name = patchName;
    snapshot.character = character;
    return snapshot;
}

void Lirondo4Processor::applySnapshot (const Lro::PatchSnapshot& snapshot)
{
    // The output volume is the listener's, not the sound's: a snapshot never sets master.
    for (int row = 0; row < Lro::Row::master; ++row)
        setRow (row, snapshot.values[row]);

    setSound (snapshot.shape, snapshot.tone, snapshot.name, snapshot.character, false);
    ++voiceResetCount;
}

void Lirondo4Processor::selectTone (int index)
{
    float values[Lro::numParams];

    for (int row = 0; row < Lro::numParams; ++row)
        values[row] = paramValues[row]->load();

    auto shape = copySharedShape();
    Lro::applyTone (values, shape, index);

    using namespace Lro::Row;
    for (const int row : { partials, sieve, oddEven, stretch, fGain, fFreq, fWidth })
        setRow (row, values[row]);

    const juce::ScopedLock lock (stateLock);
    handOffShape (shape);
    setTone (index); // kept as given: applyTone clamped only its own lookup
    writeExtraState();
}
