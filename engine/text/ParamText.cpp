#include "engine/text/ParamTable.h"

#include "engine/text/NumberText.h"

#include <cmath>

namespace Lro
{

namespace
{
    const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");

    juce::String number (float value, int places) { return juce::String ((double) value, places); }

    float overtoneHz (float volts) { return 440.0f * std::pow (2.0f, volts - 5.0f); }

    // The partial set a value names: rounded half away from zero, limited to the list before any
    // conversion to int (a cast of NaN or of a huge value is undefined).
    int partialSetIndex (float value)
    {
        const float rounded = std::roundf (value);
        const int last = partialSetNames.size() - 1;

        if (rounded >= (float) last)
            return last;

        return rounded > 0.0f ? (int) rounded : 0;
    }

    // Infinities stand for the nearer end of the range; NaN for no value at all.
    float finiteOr (float value, const ParamSpec& spec, float fallback)
    {
        if (std::isnan (value))
            return fallback;

        if (std::isinf (value))
            return value > 0.0f ? spec.max : spec.min;

        return value;
    }

    // Length of the leading decimal number of text (sign, digits, point, exponent), 0 if none.
    int numberLength (const juce::String& text)
    {
        auto p = text.getCharPointer();
        int n = 0;
        auto at = [&] (int i) { return (juce::juce_wchar) p[i]; };
        auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

        if (at (n) == '+' || at (n) == '-')
            ++n;

        int digits = 0;
        while (isDigit (at (n))) { ++n; ++digits; }
        if (at (n) == '.')
        {
            ++n;
            while (isDigit (at (n))) { ++n; ++digits; }
        }
        if (digits == 0)
            return 0;

        if (at (n) == 'e' || at (n) == 'E')
        {
            int e = n + 1;
            if (at (e) == '+' || at (e) == '-')
                ++e;
            if (isDigit (at (e)))
            {
                while (isDigit (at (e)))
                    ++e;
                n = e;
            }
        }
        return n;
    }
}

juce::String formatParamValue (int row, float value)
{
    const auto& spec = paramSpecs[row];
    const juce::String unit (spec.unit);
    float v = value;

    if (spec.min < 0.0f && std::abs (v) < 0.0005f * (spec.max - spec.min))
        v = 0.0f;

    if (row == Row::sieve)
        return partialSetNames[partialSetIndex (v)];

    if (row == Row::track)
    {
        if (v < 0.02f) return "free";
        if (v > 0.98f) return "locked";
        return juce::String (juce::roundToInt (v * 100.0f)) + "% lock";
    }

    if (row == Row::otPitch)
        return juce::String (juce::roundToInt (overtoneHz (v))) + " Hz";

    if (row == Row::bendRange)
        return plusMinus + juce::String (juce::roundToInt (v)) + " semitones";

    if (spec.integer)
        return juce::String (juce::roundToInt (v));

    if (unit == "ms")
        return v >= 1000.0f ? number (v / 1000.0f, 2) + " s" : number (v, v < 10.0f ? 1 : 0) + " ms";

    if (unit == "Hz")
        return v >= 1000.0f ? number (v / 1000.0f, 1) + " kHz" : number (v, v < 10.0f ? 2 : 0) + " Hz";

    if (unit == "s")
        return number (v, v < 10.0f ? 2 : 1) + " s";

    if (unit.isEmpty())
        return number (v, 2);

    return number (v, std::abs (spec.max - spec.min) > 50.0f ? 0 : 1) + " " + unit;
}

namespace
{
// The value typed text stands for, before infinities and NaN are dealt with.
float readTypedValue (int row, const juce::String& text)
{
    const auto& spec = paramSpecs[row];
    const juce::String unit (spec.unit);
    auto t = text.trim();

    if (row == Row::sieve)
    {
        const int index = partialSetNames.indexOf (t, true);
        if (index >= 0)
            return (float) index;
    }

    if (row == Row::track)
    {
        if (t.equalsIgnoreCase ("free")) return 0.0f;
        if (t.equalsIgnoreCase ("locked")) return 1.0f;
    }

    if (t.startsWith (plusMinus))
        t = t.substring (plusMinus.length()).trimStart();

    const int length = numberLength (t);
    if (length == 0)
        return (float) readLeadingDouble (t);

    const auto value = (float) readLeadingDouble (t.substring (0, length));
    const auto suffix = t.substring (length).trim().toLowerCase();

    if (suffix.isEmpty())
        return (float) readLeadingDouble (t);

    if (row == Row::track && suffix.startsWith ("%"))
        return value * 0.01f;

    const bool kilo = suffix.startsWith ("k");
    const auto hz = suffix == "hz" || suffix == "khz";

    if (row == Row::otPitch && hz)
    {
        const float pitchHz = kilo ? value * 1000.0f : value;
        // No pitch lies at or below 0 Hz: the lowest the row has.
        return pitchHz > 0.0f ? 5.0f + std::log2 (pitchHz / 440.0f) : spec.min;
    }

    if (unit == "ms")
    {
        if (suffix == "s") return value * 1000.0f;
        if (suffix == "ms") return value;
    }

    if (unit == "s")
    {
        if (suffix == "ms") return value * 0.001f;
        if (suffix == "s") return value;
    }

    if (unit == "Hz" && (hz || suffix == "k"))
        return kilo ? value * 1000.0f : value;

    // Any other suffix is the row's unit (or a typing slip): the number is the value.
    return value;
}
} // namespace

float paramValueFromText (int row, const juce::String& text, float fallback)
{
    return finiteOr (readTypedValue (row, text), paramSpecs[row], fallback);
}

} // namespace Lro
