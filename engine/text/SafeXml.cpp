#include "engine/text/SafeXml.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace Lro
{

namespace
{
// An element whose end tag has not come yet, with what has been read inside it so far. Its children
// are attached when it closes, last first: XmlElement's own append walks the whole child list.
struct OpenElement
{
    std::unique_ptr<juce::XmlElement> element;
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    std::string text; // character data since the last tag, UTF-8
};

struct ParserDeleter
{
    void operator() (XML_ParserStruct* parser) const { XML_ParserFree (parser); }
};

class TreeBuilder
{
public:
    std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes)
    {
        if (numBytes > (size_t) INT_MAX)
            return {};

        // The encoding is given, so an encoding declaration in the text cannot change how it is read.
        parser.reset (XML_ParserCreate ("UTF-8"));

        if (parser == nullptr)
            return {};

        XML_SetUserData (parser.get(), this);
        XML_SetElementHandler (parser.get(), startElement, endElement);
        XML_SetCharacterDataHandler (parser.get(), characterData);
        XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);

        const bool parsed = XML_Parse (parser.get(), utf8, (int) numBytes, XML_TRUE) == XML_STATUS_OK;
        return parsed && ! refused ? std::move (root) : nullptr;
    }

private:
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    bool refused = false;

    static TreeBuilder& of (void* userData) { return *static_cast<TreeBuilder*> (userData); }

    void refuse()
    {
        refused = true;
        XML_StopParser (parser.get(), XML_FALSE);
    }

    // JUCE's parser keeps text between tags only when it holds more than white space.
    static void flushText (OpenElement& parent)
    {
        if (parent.text.empty())
            return;

        auto text = juce::String::fromUTF8 (parent.text.data(), (int) parent.text.size());
        parent.text.clear();

        if (text.containsNonWhitespaceChars())
            parent.children.emplace_back (juce::XmlElement::createTextElement (text));
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = of (userData);

        if (self.refused || (int) self.open.size() >= maxXmlNesting)
            return self.refuse();

        int count = 0;
        while (attributes[2 * count] != nullptr)
            ++count;

        if (count > maxXmlAttributes)
            return self.refuse();

        if (! self.open.empty())
            flushText (self.open.back());

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        // expat has refused duplicate names already, so each call appends.
        for (int i = 0; i < count; ++i)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[2 * i])),
                                   juce::String::fromUTF8 (attributes[2 * i + 1]));

        self.open.push_back ({ std::move (element), {}, {} });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& self = of (userData);

        // expat still closes an empty element whose start refused the document.
        if (self.refused)
            return;

        auto closing = std::move (self.open.back());
        self.open.pop_back();
        flushText (closing);

        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        if (self.open.empty())
            self.root = std::move (closing.element);
        else
            self.open.back().children.push_back (std::move (closing.element));
    }

    static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
    {
        auto& self = of (userData);

        if (! self.refused && ! self.open.empty())
            self.open.back().text.append (text, (size_t) length);
    }

    // Called before the declaration's internal subset is read, so no entity is ever declared.
    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    const char* utf8 = text.toRawUTF8();
    return TreeBuilder().parse (utf8, std::strlen (utf8));
}

} // namespace Lro
