/*
 * Checks that patch text and patch files are either read correctly or refused with the caller's
 * record left alone. The first tests feed strings to Lro::parseXmlSafely and compare the resulting
 * tree, flattened by outline, with an expected text, or expect a null result. The later ones go
 * through Lro::readPatchText and Lro::readPatchFile: a record from sentinel is passed in, and
 * expectRefused checks the false result and the two marked fields. PatchFileRead gives the file
 * tests a temporary folder, made before the body runs and deleted after it.
 */
#include "engine/sound/PatchReader.h"
#include "engine/text/SafeXml.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace
{
using Lro::PatchSnapshot;

// Numbers the attribute names a0, a1 and so on, because a repeated name is refused too and would
// hide whether the count was the cause.
juce::String withAttributes (int count)
{
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";
    return juce::String (text + "/>");
}

// Puts all opening tags before all closing ones, so the text stays well-formed and its depth
// equals the argument: nested (2) is one element inside another.
juce::String nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return juce::String (text);
}

// A record that a refused read must leave exactly as it was.
PatchSnapshot sentinel()
{
    PatchSnapshot record;
    record.values[Lro::Row::cutoff] = 123.0f;
    record.name = "kept";
    return record;
}

// Takes the record by reference, so its fields are checked after the read has run, whichever
// argument of the call is evaluated first. The expected values must match those set in sentinel.
void expectRefused (bool readResult, const PatchSnapshot& record)
{
    EXPECT_FALSE (readResult);
    EXPECT_EQ (record.values[Lro::Row::cutoff], 123.0f);
    EXPECT_EQ (record.name, "kept");
}

// The tree as a compact text: each element's tag, its attributes and then its children in brackets;
// a text element as its text in quotes.
juce::String outline (const juce::XmlElement& e)
{
    if (e.isTextElement())
        return "'" + e.getText() + "'";

    auto text = e.getTagName();
    for (int i = 0; i < e.getNumAttributes(); ++i)
        text << " " << e.getAttributeName (i) << "=" << e.getAttributeValue (i);

    if (e.getNumChildElements() > 0)
    {
        text << " [";
        // Comparing with the first child puts the separator between siblings only, as in a [b, c].
        for (const auto* child : e.getChildIterator())
            text << (child == e.getFirstChildElement() ? "" : ", ") << outline (*child);
        text << "]";
    }
    return text;
}

TEST (PatchXmlSafety, BuildsTheDocumentsElementTree)
{
    struct Case { const char* xml; const char* tree; };
    // Text made of whitespace alone gives no element, but text with other characters keeps its
    // surrounding blanks and line breaks. Tag-like text inside comments, CDATA and attribute
    // values must not open elements.
    const Case cases[] = {
        { "<a/>", "a" },
        { "<a><b/><c/></a>", "a [b, c]" },
        { "<a x=\"1\" y='two'><b z=\"&lt;&amp;&#x41;&#66;\"/></a>", "a x=1 y=two [b z=<&AB]" },
        { "<?xml version=\"1.0\"?>\r\n<a><!-- <b><b><b> --><b></b></a>", "a [b]" },
        { "<a x=\"&lt;b>&lt;b>\"><b/></a>", "a x=<b><b> [b]" },
        { "<a><![CDATA[<b><b><b>]]></a>", "a ['<b><b><b>']" },
        { "<a>&amp;<b>&#x3c;<c/></b></a>", "a ['&', b ['<', c]]" },
        { "<a>\n  <b/>\n  text <c/> more\n</a>", "a [b, '\n  text ', c, ' more\n']" },
        { "<a><?pi?>text</a>", "a ['text']" },
        // The declared encoding cannot change how the UTF-8 text reads.
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xc3\xa9\"/>", "a b=\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = Lro::parseXmlSafely (juce::String::fromUTF8 (c.xml));
        ASSERT_NE (parsed, nullptr) << c.xml;
        EXPECT_EQ (outline (*parsed), juce::String::fromUTF8 (c.tree)) << c.xml;
    }
}

TEST (PatchXmlSafety, KeepsTheOrderOfManyChildren)
{
    std::string text = "<a>";
    for (int i = 0; i < 20000; ++i)
        text += "<p i=\"" + std::to_string (i) + "\"/>";
    text += "</a>";

    const auto parsed = Lro::parseXmlSafely (juce::String (text));
    ASSERT_NE (parsed, nullptr);
    ASSERT_EQ (parsed->getNumChildElements(), 20000);
    int expected = 0;
    // expected counts along with the iterator, so a lost, doubled or swapped child fails at the
    // first index that differs.
    for (const auto* child : parsed->getChildIterator())
        ASSERT_EQ (child->getIntAttribute ("i"), expected++);
}

TEST (PatchXmlSafety, RefusesWhatJuceCannotParseSafely)
{
    // The first and third entries go one past a limit, and the accepted calls after the loop sit
    // exactly on it, which pins the boundary. The byte cases are UTF-8 errors: a lead byte without
    // its continuation, an overlong form, a surrogate, a value above U+10FFFF and a sequence cut
    // short. The c0 literal is split because the letter c is a hex digit and would join the
    // escape.
    const juce::String refused[] = {
        nested (Lro::maxXmlNesting + 1),
        nested (200000),
        withAttributes (Lro::maxXmlAttributes + 1),
        "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>",
        "<a>&<a><a><a>;</a>",
        "<a b=\"&#x",
        "<a>&#X1f",
        juce::String::fromUTF8 ("<a>\xc0" "c</a>"),
        juce::String::fromUTF8 ("<a b=\"\xc1\xb9\"/>"),
        juce::String::fromUTF8 ("<a>\xed\xa0\x80</a>"),
        juce::String::fromUTF8 ("<a>\xf4\x90\x80\x80</a>"),
        juce::String::fromUTF8 ("<a>\xe2\x82</a>"),
        // Not well-formed: JUCE's parser would have read these in its own way.
        "<a>&nosemicolon <b/></a>",
        "<a>&undeclared;</a>",
        "<a><b></a>",
        "<a/><b/>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"<b/>\"/>",
        "",
    };

    for (const auto& text : refused)
        EXPECT_EQ (Lro::parseXmlSafely (text), nullptr) << text.substring (0, 60);

    EXPECT_NE (Lro::parseXmlSafely (nested (Lro::maxXmlNesting)), nullptr);
    EXPECT_NE (Lro::parseXmlSafely (withAttributes (Lro::maxXmlAttributes)), nullptr);
    EXPECT_NE (Lro::parseXmlSafely ("<a b=\"&#x41;\"/>"), nullptr);
    EXPECT_NE (Lro::parseXmlSafely ("<a><?pi?><b/></a>"), nullptr);
    // Valid sequences of two, three and four bytes must still pass.
    EXPECT_NE (Lro::parseXmlSafely (juce::String::fromUTF8 ("<a b=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>")), nullptr);
}

TEST (PatchXmlSafety, RefusedTextLeavesRecordUntouched)
{
    for (const juce::String& text : { nested (5000), juce::String ("not a patch"), juce::String(),
                                     juce::String ("<!DOCTYPE x SYSTEM \"/dev/zero\"><Lirondo4Patch/>") })
    {
        auto record = sentinel();
        expectRefused (Lro::readPatchText (text, record), record);
    }
}

class PatchFileRead : public testing::Test
{
protected:
    // Supplies a path only; SetUp makes the directory there. It must be declared before folder,
    // whose initialiser uses it.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (PatchFileRead, ReadsARegularFileAndALinkToOne)
{
    const auto file = folder.getChildFile ("Warm.lirondo4");
    // Starts with a UTF-8 byte order mark, which must not stop the parse.
    const char text[] = "\xef\xbb\xbf<Lirondo4Patch name=\"Warm\"><param id=\"cutoff\" value=\"900\"/></Lirondo4Patch>";
    ASSERT_TRUE (file.replaceWithData (text, sizeof text - 1));
    const auto link = folder.getChildFile ("Link.lirondo4");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    // The name must read Warm through the link as well, although the link itself is called Link.
    for (const auto& source : { file, link })
    {
        PatchSnapshot record;
        ASSERT_TRUE (Lro::readPatchFile (source, record));
        EXPECT_EQ (record.name, "Warm");
        EXPECT_EQ (record.values[Lro::Row::cutoff], 900.0f);
    }
}

TEST_F (PatchFileRead, RefusesWhatIsNotASmallRegularFile)
{
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
    // that did so would hang the test instead of failing it.
    const auto fifo = folder.getChildFile ("pipe.lirondo4");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto fifoLink = folder.getChildFile ("pipelink.lirondo4");
    ASSERT_TRUE (fifo.createSymbolicLink (fifoLink, true));
    const auto deviceLink = folder.getChildFile ("zero.lirondo4");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (deviceLink, true));

    const auto huge = folder.getChildFile ("huge.lirondo4");
    {
        // The inner scope destroys the stream, which flushes and closes the file before it is
        // read.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out << "<Lirondo4Patch name=\"";
        // These bytes alone reach the limit and the tag around them adds 24 more, so the file is
        // too big although its XML is well-formed.
        out.writeRepeatedByte ('x', (size_t) Lro::maxPatchFileBytes);
        out << "\"/>";
    }

    const auto badUtf8 = folder.getChildFile ("bad.lirondo4");
    const char badText[] = "<Lirondo4Patch name=\"\xff\xfe\"/>";
    ASSERT_TRUE (badUtf8.replaceWithData (badText, sizeof badText - 1));

    for (const auto& source : { fifo, fifoLink, deviceLink, huge, badUtf8, folder,
                                folder.getChildFile ("missing.lirondo4"), juce::File() })
    {
        auto record = sentinel();
        expectRefused (Lro::readPatchFile (source, record), record);
    }
}

} // namespace
