/*
 * Reads numbers from the start of a text without integer overflow. The double reader scans ahead
 * only to find an oversized exponent and otherwise leaves the work to JUCE; the integer reader
 * does its own arithmetic in unsigned 64-bit values, where wrapping is defined.
 */
#include "engine/text/NumberText.h"

namespace Lro
{

double readLeadingDouble (const juce::String& text)
{
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto p = start;

    if (*p == '-' || *p == '+')
        ++p;

    bool pointSeen = false;
    while (p.isDigit() || (*p == '.' && ! pointSeen))
    {
        pointSeen = pointSeen || *p == '.';
        ++p;
    }

    if (*p == 'e' || *p == 'E')
    {
        auto exponentStart = p + 1;
        if (*exponentStart == '-' || *exponentStart == '+')
            ++exponentStart;

        // Leading zeros do not count towards the length, so "1e0000005" has one exponent digit and
        // takes the normal path. "2e-12345678" has eight and is read as "2e-999999", which gives
        // 0.
        auto digits = exponentStart;
        while (*digits == '0')
            ++digits;

        int exponentDigits = 0;
        for (auto d = digits; d.isDigit(); ++d)
            ++exponentDigits;

        // Six digits already put the value far beyond a double's range either way.
        if (exponentDigits > 6)
            return (juce::String (start, exponentStart) + "999999").getDoubleValue();
    }

    return text.getDoubleValue();
}

int32_t readLeadingInt (const juce::String& text)
{
    const char* p = text.toRawUTF8();

    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    // strtol's saturation at the 64-bit range, then the int conversion's truncation, as atoi does.
    const uint64_t limit = negative ? (uint64_t) 1 << 63 : ((uint64_t) 1 << 63) - 1;
    uint64_t magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        const auto digit = (uint64_t) (*p - '0');
        // Tests before multiplying, so the product cannot wrap. Once the magnitude reaches the
        // limit, every further digit leaves it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }

    // Subtracting from 0 forms the two's complement, so -5 survives the cut to 32 bits, while
    // 4294967297 becomes 1.
    const uint64_t value = negative ? 0 - magnitude : magnitude;
    return static_cast<int32_t> (static_cast<uint32_t> (value));
}

} // namespace Lro
