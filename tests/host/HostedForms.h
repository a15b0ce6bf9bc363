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

// A test of one form of the plug-in built into LIRONDO4_ARTEFACTS: SetUp finds it as a host would and
// makes `instance`; instantiate() makes more, with 512-sample blocks.
class FormTest : public testing::TestWithParam<Form>
{
protected:
    void SetUp() override
    {
        format = makeFormat (GetParam());
        description = describe (GetParam(), *format, artefacts);
        ASSERT_TRUE (description.name.isNotEmpty()) << "plug-in not found in " << artefacts.getFullPathName();
        instance = instantiate();
        ASSERT_NE (instance, nullptr);
    }

    void TearDown() override
    {
        instance.reset();
        format.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate (double rate = 48000.0)
    {
        juce::String error;
        auto made = format->createInstanceFromDescription (description, rate, 512, error);
        EXPECT_NE (made, nullptr) << error;
        return made;
    }

    const juce::File artefacts { LIRONDO4_ARTEFACTS };
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace LroHost
