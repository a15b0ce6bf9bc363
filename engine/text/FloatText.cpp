/*
 * Converts shape arrays to text and back. The public overloads fix the array lengths and pass them
 * to two shared loops, so an array of another size does not compile.
 */
#include "engine/text/FloatText.h"

namespace Lro
{

namespace
{
    juce::String floatsToTextN (const float* values, int count)
    {
        juce::String text;
        // Eight bytes fit a value such as "-5.0000" with its separating space; this saves
        // reallocations and does not limit the length.
        text.preallocateBytes (static_cast<size_t> (count) * 8);

        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                text << " ";

            text << juce::String (static_cast<double> (values[i]), 4);
        }

        return text;
    }

    void textToFloatsN (const juce::String& text, float* target, int count)
    {
        juce::StringArray items;
        // The three-argument form: the two-argument one treats its second argument as a quote flag.
        items.addTokens (text, " ", "");

        // Taking the smaller count keeps both the item list and the target within bounds.
        const int used = juce::jmin (items.size(), count);

        for (int i = 0; i < used; ++i)
            target[i] = static_cast<float> (items[i].getDoubleValue());
    }
}

// 32 is the bar count of a spectrum, and 22 is the x and y of 11 curve points.
juce::String floatsToText (const float (&values)[32]) { return floatsToTextN (values, 32); }
juce::String floatsToText (const float (&values)[22]) { return floatsToTextN (values, 22); }

void textToFloats (const juce::String& text, float (&target)[32]) { textToFloatsN (text, target, 32); }
void textToFloats (const juce::String& text, float (&target)[22]) { textToFloatsN (text, target, 22); }

} // namespace Lro
