#pragma once

// The two Linux plug-in forms as a host finds them in the build's artefacts: the LV2 bundle by its URI
// after scanning its folder, the VST3 by its bundle.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace LroHost
{
enum class Form { lv2, vst3 };

inline void PrintTo (Form form, std::ostream* os) { *os << (form == Form::lv2 ? "LV2" : "VST3"); }

inline std::string formName (const testing::TestParamInfo<Form>& info) { return info.param == Form::lv2 ? "Lv2" : "Vst3"; }

inline std::unique_ptr<juce::AudioPluginFormat> makeFormat (Form form)
{
    if (form == Form::lv2)
        return std::make_unique<juce::LV2PluginFormat>();
    return std::make_unique<juce::VST3PluginFormat>();
}

inline juce::PluginDescription describe (Form form, juce::AudioPluginFormat& format, const juce::File& artefacts)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (form == Form::lv2)
    {
        const juce::FileSearchPath path (artefacts.getChildFile ("LV2").getFullPathName());
        if (format.searchPathsForPlugins (path, true, false).contains ("urn:tovena:lirondo4"))
            format.findAllTypesForFile (found, "urn:tovena:lirondo4");
    }
    else
    {
        format.findAllTypesForFile (found, artefacts.getChildFile ("VST3/Lirondo4.vst3").getFullPathName());
    }
    return found.isEmpty() ? juce::PluginDescription {} : *found.getFirst();
}
} // namespace LroHost
