/*
 * Turns the parameter table into the host's parameter layout, one parameter per row in table
 * order. The sieve row becomes a choice; the other rows become TableParameter objects that convert
 * text by row number.
 */
#include "engine/text/ParamTable.h"

#include <cmath>

namespace Lro
{

namespace
{
// A float row of the table: its text is formatParamValue's, and typed text reads through
// paramValueFromText, which keeps the current value where the text gives none.
class TableParameter : public juce::AudioParameterFloat
{
public:
    // The lambda captures the argument tableRow, because the base class is constructed before the
    // member row has a value.
    TableParameter (int tableRow, const juce::ParameterID& id, const ParamSpec& spec,
                    const juce::NormalisableRange<float>& valueRange)
        : juce::AudioParameterFloat (id, spec.name, valueRange, spec.def,
                                     juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                         [tableRow] (float plain, int) { return formatParamValue (tableRow, plain); })),
          row (tableRow)
    {
    }

    float getValueForText (const juce::String& text) const override
    {
        // The parsed text is a plain value, while the host expects a position from 0 to 1.
        return convertTo0to1 (paramValueFromText (row, text, get()));
    }

private:
    const int row;
};
} // namespace

// Finds the skew that puts the geometric mean at mid-travel. For 1 to 10000 the middle is 100, its
// proportion is 0.0099 and the skew is about 0.15. The minimum must be above 0, or the inner
// logarithm is taken of 0.
float logSkewFor (const ParamSpec& spec)
{
    const float middle = std::sqrt (spec.min * spec.max);
    return std::log (0.5f) / std::log ((middle - spec.min) / (spec.max - spec.min));
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int row = 0; row < numParams; ++row)
    {
        const auto& spec = paramSpecs[row];
        const juce::ParameterID id { spec.id, 1 };

        if (row == Row::sieve)
        {
            layout.add (std::make_unique<juce::AudioParameterChoice> (id, spec.name, partialSetNames,
                                                                      (int) spec.def));
            continue;
        }

        // An interval of 1 snaps integer rows to whole numbers; 0 leaves the others continuous.
        const juce::NormalisableRange<float> range { spec.min, spec.max, spec.integer ? 1.0f : 0.0f,
                                                     spec.logSkew ? logSkewFor (spec) : 1.0f, false };

        layout.add (std::make_unique<TableParameter> (row, id, spec, range));
    }

    return layout;
}

} // namespace Lro
