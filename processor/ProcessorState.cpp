#include "processor/Lirondo4Processor.h"

#include "engine/text/FloatText.h"
#include "engine/text/NumberText.h"
#include "engine/text/SafeXml.h"
#include "engine/sound/ShapeDefaults.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" as JUCE's copyXmlToBinary writes it

    // A real state is a few kilobytes; anything far beyond is not ours.
    constexpr int maxStateTextBytes = 1 << 20;

    const juce::Identifier shapeType { "shape" };
    const juce::Identifier paramType { "PARAM" };
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // The root element of a state block, or null when the block is not one of ours. The text goes
    // only to the guarded parser: a block is outside input.
    std::unique_ptr<juce::XmlElement> stateXmlFromBlock (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes < 9)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
            return {};

        const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

        if (storedLength < 1)
            return {};

        const char* text = bytes + 8;
        int numBytes = juce::jmin (storedLength, sizeInBytes - 8);

        // The text ends at its zero byte, as the string made from it would.
        if (const auto* nul = std::memchr (text, 0, static_cast<size_t> (numBytes)))
            numBytes = static_cast<int> (static_cast<const char*> (nul) - text);

        if (numBytes == 0 || numBytes > maxStateTextBytes)
            return {};

        return Lro::parseXmlSafely (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes)));
    }

    int rowOfId (const juce::String& id)
    {
        for (int row = 0; row < Lro::numParams; ++row)
            if (id == Lro::paramSpecs[row].id)
                return row;

        return -1;
    }

    // JUCE's number reader gathers exponent digits in an int that overflows beyond nine of them (no
    // writer produces such a number); texts holding one are kept away from it.
    bool hasOverlongExponent (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p != 'e' && *p != 'E')
                continue;

            auto digits = p + 1;
            if (*digits == '+' || *digits == '-')
                ++digits;
            while (*digits == '0')
                ++digits;

            int count = 0;
            for (; digits.isDigit(); ++digits)
                if (++count > 9)
                    return true;
        }

        return false;
    }

    // Rewrites a PARAM child's value where JUCE's parameter state could not read it safely: NaN and
    // infinities become the row's default, and a number beyond a float's range (or written with an
    // exponent too long for JUCE's reader) becomes the nearer end of the row's range, as a patch file's
    // would. Every other value is left for the parameter to limit to its range.
    void makeValueReadable (juce::ValueTree& param, int row)
    {
        const auto* value = param.getPropertyPointer (valueProperty);

        if (value == nullptr)
            return; // JUCE gives the parameter its default

        const bool isText = value->isString();
        const double number = isText ? Lro::readLeadingDouble (value->toString()) : static_cast<double> (*value);
        const auto& spec = Lro::paramSpecs[row];

        if (! std::isfinite (number))
            param.setProperty (valueProperty, spec.def, nullptr);
        else if (std::abs (number) > (double) std::numeric_limits<float>::max()
                 || (isText && hasOverlongExponent (value->toString())))
            param.setProperty (valueProperty, juce::jlimit ((double) spec.min, (double) spec.max, number), nullptr);
    }

    juce::String readableList (const juce::String& text)
    {
        if (! hasOverlongExponent (text))
            return text;

        juce::StringArray items;
        items.addTokens (text, " ", "");

        for (auto& item : items)
            if (hasOverlongExponent (item))
                item = "nan";

        return items.joinIntoString (" ");
    }

    template <size_t N>
    void readFloats (const juce::ValueTree& shapeTree, const char* property, float (&target)[N],
                     const float (&defaults)[N])
    {
        Lro::textToFloats (readableList (shapeTree.getProperty (property).toString()), target);

        for (size_t i = 0; i < N; ++i)
            if (! std::isfinite (target[i]))
                target[i] = defaults[i];
    }
}

void Lirondo4Processor::writeExtraState()
{
    const juce::ScopedLock lock (stateLock);
    const auto shape = copySharedShape();
    auto& state = parameters.state;

    auto shapeTree = state.getChildWithName (shapeType);

    if (! shapeTree.isValid())
    {
        shapeTree = juce::ValueTree (shapeType);
        state.appendChild (shapeTree, nullptr);
    }

    shapeTree.setProperty ("barsA", Lro::floatsToText (shape.barsA), nullptr);
    shapeTree.setProperty ("barsB", Lro::floatsToText (shape.barsB), nullptr);
    shapeTree.setProperty ("curveOT", Lro::floatsToText (shape.curveOT), nullptr);
    shapeTree.setProperty ("curveF", Lro::floatsToText (shape.curveF), nullptr);

    state.setProperty ("tone", tone, nullptr);
    state.setProperty ("patchName", patchName, nullptr);
    state.setProperty ("character", character, nullptr);
    state.setProperty ("factory", factory, nullptr);
    state.setProperty ("program", currentProgram, nullptr);
}

void Lirondo4Processor::readExtraState()
{
    const juce::ScopedLock lock (stateLock);
    const auto& state = parameters.state;
    const auto defaults = Lro::initShapeData();
    auto shape = defaults;

    // Missing numbers keep the defaults; unreadable ones read 0; non-finite ones never reach the sound.
    const auto shapeTree = state.getChildWithName (shapeType);

    if (shapeTree.isValid())
    {
        readFloats (shapeTree, "barsA", shape.barsA, defaults.barsA);
        readFloats (shapeTree, "barsB", shape.barsB, defaults.barsB);
        readFloats (shapeTree, "curveOT", shape.curveOT, defaults.curveOT);
        readFloats (shapeTree, "curveF", shape.curveF, defaults.curveF);
    }

    handOffShape (shape);

    // Kept as stored, even out of range: nothing may index a list by either without a bounds check.
    tone = static_cast<int> (state.getProperty ("tone", 0));
    patchName = state.getProperty ("patchName", juce::String()).toString();
    character = state.getProperty ("character", "Any").toString();
    factory = static_cast<bool> (state.getProperty ("factory", true));
    currentProgram = static_cast<int> (state.getProperty ("program", 0));
}

void Lirondo4Processor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    writeExtraState();

    const auto copy = parameters.copyState();

    if (! copy.isValid())
        return;

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void Lirondo4Processor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = stateXmlFromBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    if (! newState.isValid())
        return;

    const juce::ScopedLock lock (stateLock);

    // JUCE's parameter state binds a parameter to every child whose "id" names it, of any type, the
    // last one winning. Here only the first PARAM child of a parameter counts: later PARAM duplicates
    // are dropped, and children of other types are out of the tree while JUCE binds, so they keep all
    // their attributes and never stand for a parameter.
    juce::ValueTree found[Lro::numParams];
    std::vector<std::pair<int, juce::ValueTree>> others;

    for (int i = 0; i < newState.getNumChildren();)
    {
        auto child = newState.getChild (i);
        const int row = rowOfId (child.getProperty (idProperty).toString());

        if (row >= 0 && ! child.hasType (paramType))
            others.emplace_back (i, child);
        else if (row >= 0 && found[row].isValid())
        {
            newState.removeChild (i, nullptr);
            continue;
        }
        else if (row >= 0)
            found[row] = child;

        ++i;
    }

    for (auto other = others.rbegin(); other != others.rend(); ++other)
        newState.removeChild (other->first, nullptr);

    for (int row = 0; row < Lro::numParams; ++row)
    {
        if (! found[row].isValid())
        {
            // JUCE would add this child without a value and so reset the parameter to its default;
            // a parameter the state does not mention keeps its value.
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, Lro::paramSpecs[row].id, nullptr);
            param.setProperty (valueProperty, paramValues[row]->load(), nullptr);
            newState.appendChild (param, nullptr);
        }
        else
        {
            makeValueReadable (found[row], row);
        }
    }

    parameters.replaceState (newState);

    // Back in their places: JUCE binds only PARAM children that are added later.
    for (const auto& [index, child] : others)
        parameters.state.addChild (child, index, nullptr);

    readExtraState();
}
