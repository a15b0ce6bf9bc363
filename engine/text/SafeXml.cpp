#include "engine/text/SafeXml.h"

#include <cstdint>
#include <cstring>

namespace Lro
{

namespace
{
using TextPointer = juce::String::CharPointerType;

// The characters JUCE's parser takes for tag and attribute names.
bool isXmlNameChar (juce::juce_wchar c)
{
    if (c >= 160)
        return juce::CharacterFunctions::isLetterOrDigit (c);

    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

TextPointer endOfName (TextPointer p)
{
    while (isXmlNameChar (*p))
        ++p;

    return p;
}

// Walks the text the way juce::XmlDocument does, step for step, but keeps only the nesting depth. Where
// JUCE's parser skips text (comments, quoted values, entities, close tags) this skips the same text, so
// the depth found is the depth JUCE's recursion would reach.
struct NestingScanner
{
    TextPointer input;
    bool outOfData = false;
    bool refused = false;

    enum class Start { none, empty, open };

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    // With the input at a '<'.
    bool atCommentStart() const { return input[1] == '!' && input[2] == '-' && input[3] == '-'; }

    // Steps over the `openLength` characters that open a comment or instruction, then past `close`;
    // false, out of data, when `close` never comes.
    bool skipPast (int openLength, const char* close)
    {
        input += openLength;
        const int at = input.indexOf (juce::CharPointer_ASCII (close));

        if (at < 0)
        {
            outOfData = true;
            return false;
        }

        input += at + (int) std::strlen (close);
        return true;
    }

    void skipWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input != '<')
                return;

            if (atCommentStart())
            {
                if (! skipPast (4, "-->"))
                    return;

                continue;
            }

            if (input[1] == '?')
            {
                if (! skipPast (2, "?>"))
                    return;

                continue;
            }

            return;
        }
    }

    void readEntity()
    {
        ++input;

        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)
            input += 4;
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0
                 || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)
            input += 5;
        else if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0
                 || input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)
            input += 3;
        else if (*input == '#')
            readCharacterReference();
        else if (*input == '<')
            refused = outOfData = true;
        else if (const int semicolon = input.indexOf ((juce::juce_wchar) ';'); semicolon < 0)
            outOfData = true;
        else
            input += semicolon + 1;
    }

    void readCharacterReference()
    {
        ++input;

        if (*input == 'x' || *input == 'X')
        {
            ++input;
            int digits = 0;

            while (input[0] != ';')
            {
                if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++digits > 8)
                    break;

                ++input;
            }

            // JUCE steps over the character that ended the reference, even when it is the text's end.
            if (*input == 0)
            {
                refused = outOfData = true;
                return;
            }

            ++input;
        }
        else if (input[0] >= '0' && input[0] <= '9')
        {
            int digits = 0;

            for (;;)
            {
                const auto c = input[0];

                if (c == 0)
                    return;

                if (c == ';' || ++digits > 12)
                    break;

                ++input;
            }

            ++input;
        }
    }

    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                return;

            --input;

            if (c == '&')
            {
                readEntity();
                continue;
            }

            for (;;)
            {
                const auto character = *input;

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    // JUCE's readNextElement up to the point where it would read the element's children.
    Start readElementStart()
    {
        skipWhiteSpace();

        if (outOfData || *input != '<')
            return Start::none;

        ++input;
        auto nameEnd = endOfName (input);

        if (nameEnd == input)
        {
            skipWhiteSpace();
            nameEnd = endOfName (input);

            if (nameEnd == input)
                return Start::none;
        }

        input = nameEnd;

        for (;;)
        {
            skipWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Start::empty;
            }

            if (c == '>')
            {
                ++input;
                return Start::open;
            }

            if (! isXmlNameChar (c))
                return Start::empty;

            input = endOfName (input);
            skipWhiteSpace();

            if (readNextChar() != '=')
                return Start::empty;

            skipWhiteSpace();

            if (*input != '"' && *input != '\'')
                return Start::empty;

            readQuotedString();
        }
    }

    void readText()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (atCommentStart())
                {
                    if (! skipPast (4, "-->"))
                        return;

                    continue;
                }

                return;
            }

            if (c == 0)
            {
                outOfData = true;
                return;
            }

            if (c == '&')
            {
                readEntity();

                if (refused)
                    return;

                continue;
            }

            for (;; ++input)
            {
                const auto next = *input;

                if (next == '<' || next == '&')
                    break;

                if (next == 0)
                {
                    outOfData = true;
                    return;
                }
            }
        }
    }

    int deepestNesting (int stopAbove)
    {
        if (input.isEmpty())
            return 0;

        skipWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty())
                return 0;

            input = headerEnd + 2;
            skipWhiteSpace();
        }

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return -1;

        const auto root = readElementStart();

        if (refused)
            return -1;

        if (root != Start::open)
            return root == Start::none ? 0 : 1;

        // `depth` counts the element bodies JUCE's readChildElements would be inside at this point.
        int depth = 1;
        int deepest = 1;

        while (depth > 0 && ! outOfData)
        {
            const auto beforeSpace = input;
            skipWhiteSpace();

            if (outOfData)
                break;

            if (*input == '<')
            {
                const auto next = input[1];

                if (next == '/')
                {
                    const int close = input.indexOf ((juce::juce_wchar) '>');

                    if (close >= 0)
                        input += close + 1;

                    --depth;
                }
                else if (next == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    input += 9;

                    for (;;)
                    {
                        const auto c = *input;

                        if (c == 0)
                        {
                            outOfData = true;
                            break;
                        }

                        if (c == ']' && input[1] == ']' && input[2] == '>')
                        {
                            input += 3;
                            break;
                        }

                        ++input;
                    }
                }
                else
                {
                    const auto child = readElementStart();

                    if (refused)
                        return -1;

                    if (child == Start::none)
                    {
                        --depth;
                    }
                    else if (child == Start::open)
                    {
                        deepest = juce::jmax (deepest, ++depth);

                        if (deepest > stopAbove)
                            return deepest;
                    }
                }
            }
            else
            {
                // JUCE reads text from before the space it skipped, and its text stops at a processing
                // instruction. When text follows that instruction, JUCE skips it, rolls back to it and
                // stops there again, for ever.
                input = beforeSpace;
                readText();

                if (refused)
                    return -1;

                if (! outOfData && *input == '<' && input[1] == '?')
                {
                    auto probe = *this;
                    probe.skipWhiteSpace();

                    if (! probe.outOfData && *probe.input != '<')
                        return -1;
                }
            }
        }

        return deepest;
    }
};

// Strict UTF-8: JUCE's character pointer steps over a broken sequence without looking, and JUCE's string
// copy sizes its buffer by the decoded characters, so an over-long or broken sequence walks JUCE's
// string functions, its parser included, past the end of their buffers.
bool isValidUtf8 (const juce::String& text)
{
    const auto* p = reinterpret_cast<const uint8_t*> (text.toRawUTF8());

    while (*p != 0)
    {
        const uint8_t lead = *p++;

        if (lead < 0x80)
            continue;

        int extra = 0;
        uint8_t low = 0x80, high = 0xbf; // range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            extra = 2;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            extra = 3;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (*p < low || *p > high)
            return false;

        for (++p; --extra > 0; ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }

    return true;
}

// JUCE reads a hexadecimal character reference until ';' and then steps one character further, past
// the text's end when the reference runs into it.
bool endsInOpenHexReference (const juce::String& text)
{
    const int ampersand = text.lastIndexOfChar ('&');

    if (ampersand < 0)
        return false;

    const auto tail = text.substring (ampersand + 1);

    if (! tail.startsWithIgnoreCase ("#x") || tail.length() > 10)
        return false;

    return tail.substring (2).containsOnly ("0123456789abcdefABCDEF");
}
} // namespace

int xmlNestingDepth (const juce::String& text, int stopAbove)
{
    if (! isValidUtf8 (text))
        return -1;

    NestingScanner scanner { text.getCharPointer() };
    return scanner.deepestNesting (stopAbove);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    if (! isValidUtf8 (text) || text.contains ("<!DOCTYPE") || text.contains ("&<") || endsInOpenHexReference (text))
        return {};

    const int depth = xmlNestingDepth (text, maxXmlNesting);

    if (depth < 0 || depth > maxXmlNesting)
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

} // namespace Lro
