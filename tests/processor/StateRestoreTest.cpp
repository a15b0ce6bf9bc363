/*
 * Checks what a restored state does to a processor: what returns exactly, what falls back to a
 * default, and what stays as it was. Most tests save a source as XML, edit that XML, pack it again
 * and hand it to a second processor through setStateInformation, so the edits take the same path
 * as a host's data. The target is often given an unusual sound first, so that a value the restore
 * failed to write stands out. Results are read from the parameters, the shared shape, the
 * descriptors and the state tree.
 */
#include "StateTestSupport.h"
#include "engine/text/FloatText.h"
#include "engine/sound/ShapeDefaults.h"
#include "processor/Lirondo4Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    using namespace Lro::Row;

    using StateTest::setParam;
    using StateTest::stateOf;

    float tolerance (int row, float value) { return StateTest::roundTripTolerance (row, value, 2.0e-6f); }

    float valueOf (const Lirondo4Processor& p, int row) { return p.paramValues[row]->load(); }

    std::unique_ptr<juce::XmlElement> xmlOf (Lirondo4Processor& p)
    {
        const auto block = stateOf (p);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Packs the edited XML into the binary form again, so header, length and text are valid and
    // only the edit is under test.
    void restore (Lirondo4Processor& p, const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::XmlElement* paramElement (juce::XmlElement& root, const char* id)
    {
        return root.getChildByAttribute ("id", id);
    }

    // Returns a pointer into the shape passed in, so writing through it changes that shape. A name
    // other than the first three falls through to curveF.
    float* listOf (Lro::ShapeData& shape, const juce::String& property)
    {
        return property == "barsA" ? shape.barsA : property == "barsB" ? shape.barsB
             : property == "curveOT" ? shape.curveOT : shape.curveF;
    }

    // Counts floats, not points: a curve has two floats per point.
    int lengthOf (const juce::String& property) { return property.startsWith ("bars") ? Lro::numBars : 2 * Lro::curvePoints; }

    // A sound far from every default, with a name that needs escaping and shape numbers that need rounding.
    void makeUnusualSound (Lirondo4Processor& p)
    {
        // Gives the program index a value other than 0, which is what a restore falls back to.
        // Applying the snapshot below leaves the index alone.
        p.setCurrentProgram (4);
        auto s = p.captureSnapshot();
        for (int row = 0; row < master; ++row)
        {
            const auto& spec = Lro::paramSpecs[row];
            // Integer rows are rounded here so that the value asked for is one the parameter can
            // hold.
            s.values[row] = spec.integer ? std::round (spec.min + 0.7f * (spec.max - spec.min))
                                         : spec.min + 0.37f * (spec.max - spec.min);
        }
        for (int i = 0; i < Lro::numBars; ++i)
        {
            s.shape.barsA[i] = (float) i / 16.0f;
            s.shape.barsB[i] = 2.0f - (float) i / 16.0f; // sixteenths: exact in four decimals
        }
        for (int i = 0; i < 2 * Lro::curvePoints; ++i)
        {
            s.shape.curveOT[i] = (float) (i - 11) * 0.5f;
            s.shape.curveF[i] = -(float) i * 0.25f;
        }
        // These two sit on either side of a rounding point: 0.12344 is saved as 0.1234 and 0.12346
        // as 0.1235.
        s.shape.barsA[0] = 0.12344f;
        s.shape.barsA[1] = 0.12346f;
        s.tone = -1;
        s.name = juce::String::fromUTF8 ("Caf\xc3\xa9 <\"&\"> \xe2\x99\xaa");
        s.character = "Bass";
        p.applySnapshot (s);
        // Set separately because applySnapshot skips the master row; otherwise its restore would
        // go untested here.
        setParam (p, master, 1.5f);
    }
}

TEST (StateRestore, SaveThenRestoreIntoAFreshProcessorGivesTheSameSound)
{
    Lirondo4Processor source;
    makeUnusualSound (source);
    const auto block = stateOf (source);
    const auto expected = source.captureSnapshot();

    Lirondo4Processor restored;
    restored.shapeChanged.store (false);
    restored.setStateInformation (block.getData(), (int) block.getSize());

    for (int row = 0; row < Lro::numParams; ++row)
        EXPECT_NEAR (valueOf (restored, row), expected.values[row], tolerance (row, expected.values[row]))
            << Lro::paramSpecs[row].id;

    EXPECT_EQ (restored.sharedShape.barsA[0], 0.1234f); // four decimals survive
    EXPECT_EQ (restored.sharedShape.barsA[1], 0.1235f);
    // Starts at 2 because the first two bars were rounded by the save. The rest are sixteenths and
    // come back exactly.
    for (int i = 2; i < Lro::numBars; ++i)
    {
        EXPECT_EQ (restored.sharedShape.barsA[i], expected.shape.barsA[i]);
        EXPECT_EQ (restored.sharedShape.barsB[i], expected.shape.barsB[i]);
    }
    // The curve values are multiples of 0.25, so they survive the text form without loss.
    EXPECT_EQ (0, std::memcmp (restored.sharedShape.curveOT, expected.shape.curveOT, sizeof (expected.shape.curveOT)));
    EXPECT_EQ (0, std::memcmp (restored.sharedShape.curveF, expected.shape.curveF, sizeof (expected.shape.curveF)));

    EXPECT_EQ (restored.tone, -1);
    EXPECT_EQ (restored.patchName, expected.name);
    EXPECT_EQ (restored.character, "Bass");
    EXPECT_FALSE (restored.factory);
    EXPECT_EQ (restored.getCurrentProgram(), 4);

    // A restore is not a sound change: voices keep playing, only the shape hand-off is raised.
    EXPECT_EQ (restored.voiceResetCount.load(), 0);
    EXPECT_TRUE (restored.shapeChanged.load());

    // Saving again gives the same bytes: 0.1234 is written as it was read, so repeated saving does
    // not drift.
    EXPECT_EQ (stateOf (restored), block);
}

// With the shape and all descriptors removed, the restore must write defaults over the unusual
// sound. The parameters still follow the source, which is why level reads the 2.32 of program 3.
TEST (StateRestore, ABareParameterTreeGivesTheDefaultDescriptors)
{
    Lirondo4Processor source;
    source.setCurrentProgram (3);
    auto xml = xmlOf (source);
    // The second argument deletes the element as well as detaching it.
    xml->removeChildElement (xml->getChildByName ("shape"), true);
    for (const char* name : { "tone", "patchName", "character", "factory", "program" })
        xml->removeAttribute (name);

    Lirondo4Processor p;
    makeUnusualSound (p);
    restore (p, *xml);

    const auto defaults = Lro::initShapeData();
    EXPECT_EQ (0, std::memcmp (&p.sharedShape, &defaults, sizeof (Lro::ShapeData)));
    EXPECT_EQ (p.tone, 0);
    EXPECT_EQ (p.patchName, "");
    EXPECT_EQ (p.character, "Any");
    EXPECT_TRUE (p.factory);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_NEAR (valueOf (p, level), 2.32f, 1e-6f);

    // The tree keeps what was loaded until the next sound change or save.
    EXPECT_FALSE (p.parameters.state.hasProperty ("program"));
    EXPECT_FALSE (p.parameters.state.getChildWithName ("shape").isValid());
}

// Each list is read number by number over the default list, so a short or partly unreadable list
// leaves defaults in the gaps.
TEST (StateRestore, ShapeListsFillFromTheDefaults)
{
    struct Case
    {
        const char* property;
        juce::String text;
        std::vector<std::pair<int, float>> expected; // (index, value); other indices keep the defaults
    };

    // Forty numbers for 32 bars: the last eight must be dropped and not run on into the next list.
    juce::StringArray forty;
    for (int i = 0; i < 40; ++i)
        forty.add (juce::String (i) + ".5");

    std::vector<std::pair<int, float>> firstThirtyTwo;
    for (int i = 0; i < 32; ++i)
        firstThirtyTwo.push_back ({ i, (float) i + 0.5f });

    // An empty entry counts as a number: in "1  0.5" the second space makes index 1 read 0 and
    // moves 0.5 to index 2. Plain words such as "junk" also read as 0, while non-finite numbers
    // are skipped but still use up their index. In the curve cases -5 and -4 equal the defaults at
    // indices 0 and 2, so only the other entries are listed.
    const Case cases[] = {
        { "barsA", "0.9 0.8 0.7 0.6 0.5", { { 0, 0.9f }, { 1, 0.8f }, { 2, 0.7f }, { 3, 0.6f }, { 4, 0.5f } } },
        { "barsA", forty.joinIntoString (" "), firstThirtyTwo },
        { "barsA", "1  0.5", { { 0, 1.0f }, { 1, 0.0f }, { 2, 0.5f } } },
        { "barsA", "", {} },
        { "barsB", "nan 0.5 inf -inf 1e39 0.25", { { 1, 0.5f }, { 5, 0.25f } } }, // non-finite: the default stays
        { "curveF", "-5 2 -4 junk", { { 1, 2.0f }, { 3, 0.0f } } },
        { "curveOT", "-5 1e-99999999999 -4 0.5", { { 3, 0.5f } } }, // an unreadably long exponent: the default stays
    };

    Lirondo4Processor source;
    auto defaults = Lro::initShapeData();

    for (const auto& c : cases)
    {
        auto xml = xmlOf (source);
        xml->getChildByName ("shape")->setAttribute (c.property, c.text);

        Lirondo4Processor p;
        // Fills the target with other values first, so an index that is skipped instead of reset
        // to its default gets noticed.
        makeUnusualSound (p);
        restore (p, *xml);

        // The edited list starts from the defaults; the other three come from the source.
        auto expected = source.sharedShape;
        float* target = listOf (expected, c.property);
        // Resets just the edited list in the expected shape, then the listed values go on top of
        // it.
        std::memcpy (target, listOf (defaults, c.property), (size_t) lengthOf (c.property) * sizeof (float));
        for (const auto& [index, value] : c.expected)
            target[index] = value;

        SCOPED_TRACE (juce::String (c.property) + " = \"" + c.text + "\"");
        const auto* got = reinterpret_cast<const float*> (&p.sharedShape);
        const auto* want = reinterpret_cast<const float*> (&expected);
        for (size_t i = 0; i < sizeof (Lro::ShapeData) / sizeof (float); ++i)
            EXPECT_EQ (got[i], want[i]) << "float " << i;
    }
}

// Three outcomes are told apart. Without a PARAM child the parameter keeps its current value; with
// a child whose value is absent or not finite it takes the default; with a finite value it is
// clamped to the range.
TEST (StateRestore, ParameterValuesFollowTheirPARAMChild)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> edit;
        float expectedCutoff;
    };

    // Differs from every other expected result, so a parameter that was left alone can be
    // recognised.
    constexpr float before = 777.0f;      // the target's cutoff before the restore
    constexpr float defaultCutoff = 3500.0f;

    // The size of the number decides the outcome. 1e39 is too big for a float but finite as a
    // double, so it is clamped to 16000, whereas 1e400 is infinite even as a double and gives the
    // default. Text such as "abc" reads as 0 and is raised to the minimum of 60.
    const Case cases[] = {
        { "a plain value", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "500"); }, 500.0f },
        { "no value", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->removeAttribute ("value"); }, defaultCutoff },
        { "no PARAM child", [] (juce::XmlElement& x) { x.removeChildElement (paramElement (x, "cutoff"), true); }, before },
        { "NaN", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "nan"); }, defaultCutoff },
        { "inf", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "inf"); }, defaultCutoff },
        { "-inf", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "-inf"); }, defaultCutoff },
        { "beyond float", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "1e39"); }, 16000.0f },
        { "beyond float, negative", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "-1e39"); }, 60.0f },
        { "beyond double", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "1e400"); }, defaultCutoff },
        { "an exponent too long to read", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "1e+00012345678901"); }, defaultCutoff },
        { "not a number", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "abc"); }, 60.0f },
        { "above the range", [] (juce::XmlElement& x) { paramElement (x, "cutoff")->setAttribute ("value", "99999"); }, 16000.0f },
        { "duplicate ids: the first counts",
          [] (juce::XmlElement& x)
          {
              paramElement (x, "cutoff")->setAttribute ("value", "500");
              auto* second = x.createNewChildElement ("PARAM");
              second->setAttribute ("id", "cutoff");
              second->setAttribute ("value", "900");
          },
          500.0f },
        { "another element type claiming the id",
          [] (juce::XmlElement& x)
          {
              // Takes the real child away and lets two impostors claim its id: a lower-case
              // "param" and the shape element. Neither may count, so the target keeps 777.
              x.removeChildElement (paramElement (x, "cutoff"), true);
              auto* other = x.createNewChildElement ("param");
              other->setAttribute ("id", "cutoff");
              other->setAttribute ("value", "900");
              x.getChildByName ("shape")->setAttribute ("id", "cutoff");
          },
          before },
        { "unknown ids",
          [] (juce::XmlElement& x)
          {
              auto* unknown = x.createNewChildElement ("PARAM");
              unknown->setAttribute ("id", "noSuchParameter");
              unknown->setAttribute ("value", "nan");
              // An element with no id at all comes first, so the search for known ids has to step
              // over it. The parent takes ownership of the new element.
              x.prependChildElement (new juce::XmlElement ("PARAM"));
          },
          defaultCutoff },
    };

    Lirondo4Processor source;
    source.applyProgram (Lro::factoryPrograms().back()); // "Init": cutoff at its default

    for (const auto& c : cases)
    {
        auto xml = xmlOf (source);
        c.edit (*xml);

        Lirondo4Processor p;
        // Set before the restore, as the cases that expect 777 depend on it.
        setParam (p, cutoff, before);
        restore (p, *xml);

        SCOPED_TRACE (c.what);
        EXPECT_NEAR (valueOf (p, cutoff), c.expectedCutoff, 0.01f);
        // A tolerance of zero asks for the exact value, showing that an edit to cutoff does not
        // spill over into another row.
        EXPECT_NEAR (valueOf (p, lines), 1.0f, 0.0f);

        for (int row = 0; row < Lro::numParams; ++row)
            EXPECT_TRUE (std::isfinite (valueOf (p, row))) << Lro::paramSpecs[row].id;

        // Exactly one PARAM child per parameter afterwards, and a save writes it with a value.
        const auto& state = p.parameters.state;
        // The count must be 1 whether the XML brought no such child or two of them. The type check
        // is needed because some cases put the same id on other elements.
        int cutoffChildren = 0;
        for (const auto& child : state)
            if (child.hasType ("PARAM") && child["id"].toString() == "cutoff")
                ++cutoffChildren;
        EXPECT_EQ (cutoffChildren, 1);
    }
}

// Only the element type PARAM makes a child a parameter. Here the shape claims the id of cutoff
// and a "param" claims that of tilt, while the real children are still present and must win.
TEST (StateRestore, ChildrenOfOtherTypesKeepTheirAttributesAndStandForNoParameter)
{
    Lirondo4Processor source;
    setParam (source, tilt, 3.0f);
    auto xml = xmlOf (source);
    xml->getChildByName ("shape")->setAttribute ("id", "cutoff");
    auto* other = new juce::XmlElement ("param");
    other->setAttribute ("id", "tilt");
    other->setAttribute ("value", "-9");
    // Inserted among the parameters at index 3, so the checks below can also show that the order
    // of the children is kept. The XML owns the element from here on.
    xml->insertChildElement (other, 3);

    Lirondo4Processor p;
    // Starts cutoff away from the source's value, so the match below proves that the real PARAM
    // child was read.
    setParam (p, cutoff, 777.0f);
    restore (p, *xml);
    EXPECT_NEAR (valueOf (p, tilt), 3.0f, 1e-5f);
    EXPECT_NEAR (valueOf (p, cutoff), valueOf (source, cutoff), 0.01f);
    EXPECT_EQ (p.patchName, source.patchName); // the shape child is still the shape

    // Both stay where they were, with everything they held, and a second round trip changes nothing.
    const auto& state = p.parameters.state;
    EXPECT_EQ (state.getChild (3).getType().toString(), "param");
    EXPECT_EQ (state.getChild (3)["id"].toString(), "tilt");
    EXPECT_EQ (state.getChild (3)["value"].toString(), "-9");
    EXPECT_EQ (state.getChildWithName ("shape")["id"].toString(), "cutoff");

    const auto saved = stateOf (p);
    Lirondo4Processor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    // Byte equality covers the foreign children too, since they are part of what is saved.
    EXPECT_EQ (stateOf (q), saved);
    EXPECT_NEAR (valueOf (q, tilt), 3.0f, 1e-5f);
}

// A parameter id that the processor does not know passes through a load and a save unchanged, so
// the value is not lost from the state.
TEST (StateRestore, UnknownChildrenStayInTheTree)
{
    Lirondo4Processor source;
    auto xml = xmlOf (source);
    auto* unknown = xml->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "futureKnob");
    unknown->setAttribute ("value", "0.25");

    Lirondo4Processor p;
    restore (p, *xml);

    const juce::String text (StateTest::stateTextOf (stateOf (p)));
    EXPECT_TRUE (text.contains ("<PARAM id=\"futureKnob\" value=\"0.25\"/>"));
}

TEST (StateRestore, RootTagIsComparedWithoutCase)
{
    Lirondo4Processor source;
    source.setCurrentProgram (7);
    auto xml = xmlOf (source);

    // Only the case of the letters differs, so the state loads and the name becomes "Bell Ring".
    xml->setTagName ("LIRONDO4");
    Lirondo4Processor upper;
    restore (upper, *xml);
    EXPECT_EQ (upper.patchName, "Bell Ring");

    xml->setTagName ("Lirondo4Patch");
    Lirondo4Processor patchRoot;
    restore (patchRoot, *xml);
    // A root that merely begins with the right name is refused, and the new processor keeps its
    // starting name.
    EXPECT_EQ (patchRoot.patchName, "Twin Lines");
}

// The stored program, tone and character are taken over without clamping or checking against known
// names. Code that uses them as an index has to check the range itself.
TEST (StateRestore, DescriptorsAreKeptAsStoredEvenOutOfRange)
{
    Lirondo4Processor source;
    auto xml = xmlOf (source);
    xml->setAttribute ("program", 12);
    xml->setAttribute ("tone", 99);
    xml->setAttribute ("character", "Nobody knows");

    Lirondo4Processor p;
    restore (p, *xml);

    EXPECT_EQ (p.getCurrentProgram(), 12);
    // There is no program 12, so the lookup yields an empty name.
    EXPECT_EQ (p.getProgramName (p.getCurrentProgram()), "");
    EXPECT_EQ (p.tone, 99);
    EXPECT_EQ (p.character, "Nobody knows");

    // Selecting a program that does not exist loads nothing. The index would read 12 either way,
    // so the reset count is what shows that no sound was applied.
    p.setCurrentProgram (12);
    EXPECT_EQ (p.getCurrentProgram(), 12);
    EXPECT_EQ (p.voiceResetCount.load(), 0);

    xml->setAttribute ("tone", -7);
    // Restores into the same processor, so -7 has to replace the 99 stored before.
    restore (p, *xml);
    EXPECT_EQ (p.tone, -7);

    // Writing an out-of-range tone back must not index anything.
    const juce::String text (StateTest::stateTextOf (stateOf (p)));
    EXPECT_TRUE (text.contains ("tone=\"-7\""));
}

// A length field that claims too much is not a reason to reject a block whose text is complete;
// reading stops at the end of the data.
TEST (StateRestore, ALengthFieldBeyondTheDataReadsTheBytesPresent)
{
    Lirondo4Processor source;
    source.setCurrentProgram (2);
    auto block = stateOf (source);
    // The size minus 9 is the true text length, after taking off 8 header bytes and the closing
    // zero. Adding 1000 makes the field point well past the end.
    const auto longer = (juce::uint32) block.getSize() - 9 + 1000;
    // Overwrites the 4 bytes at offset 4, the length field, and leaves the magic and the text
    // alone.
    block.copyFrom (&longer, 4, 4);

    Lirondo4Processor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.patchName, "Swirl Pad");
}
