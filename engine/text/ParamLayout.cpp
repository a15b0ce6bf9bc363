#include "engine/text/ParamTable.h"

#include <cmath>

namespace Lro
{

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

        const juce::NormalisableRange<float> range { spec.min, spec.max, spec.integer ? 1.0f : 0.0f,
                                                     spec.logSkew ? logSkewFor (spec) : 1.0f, false };

        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction ([row] (float value, int) { return formatParamValue (row, value); })
                              .withValueFromStringFunction ([row] (const juce::String& text) { return paramValueFromText (row, text); });

        layout.add (std::make_unique<juce::AudioParameterFloat> (id, spec.name, range, spec.def, attributes));
    }

    return layout;
}

} // namespace Lro
