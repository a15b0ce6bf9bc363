/*
 * Builds the built-in sounds in layers, each written over the one before: table defaults, the
 * starting shape, a named tone, then a short list of overrides. The lists at the top hold plain
 * parameter values, and makeFactoryProgram turns one list and a tone name into a complete program.
 * factoryPrograms keeps the finished programs in a static list, so later calls return the same
 * objects without building anything again.
 */
#include "engine/sound/FactoryPrograms.h"

#include "engine/sound/ShapeDefaults.h"
#include "engine/sound/Tones.h"

#include <cstring>

namespace Lro
{

namespace
{
    // Compares the text of the identifiers, not their pointers, and returns the first match. Row 0
    // is "partials", so a mistyped identifier in a list below changes the partial count and leaves
    // the intended row at its earlier value.
    int rowOfId (const char* id)
    {
        for (int row = 0; row < numParams; ++row)
            if (std::strcmp (paramSpecs[row].id, id) == 0)
                return row;

        return 0;
    }

    // Values in these lists are stored without clamping, so each must already lie within its row's
    // min and max. Here tunnel 12, lfoAAmt 0.08 and mix 0.3 equal the table defaults; they keep
    // this sound as it is if a default changes.
    constexpr ParamOverride twinLines[] {
        { "level", 0.77f }, { "lines", 3.0f }, { "spread", 9.0f }, { "drift", 0.25f }, { "tunnel", 12.0f },
        { "lfoAAmt", 0.08f }, { "t60", 20.0f }, { "vR", 1500.0f }, { "mix", 0.3f },
    };

    constexpr ParamOverride edgeBow[] {
        { "level", 0.67f }, { "bow", 0.55f }, { "track", 0.8f }, { "t60", 4.0f }, { "edge", 0.55f },
        { "bite", 0.2f }, { "lines", 2.0f }, { "spread", 7.0f }, { "couple", 0.15f }, { "swirl", 0.1f },
        { "drift", 0.3f }, { "vA", 250.0f }, { "vR", 1200.0f }, { "mix", 0.35f },
    };

    constexpr ParamOverride swirlPad[] {
        { "level", 0.41f }, { "bow", 0.7f }, { "track", 1.0f }, { "swirl", 0.45f }, { "drift", 0.5f },
        { "lines", 2.0f }, { "spread", 5.0f }, { "tunnel", 30.0f }, { "move2", 1.0f }, { "move3", 0.7f },
        { "move4", 1.2f }, { "mA", 1500.0f }, { "mS", 0.4f }, { "vA", 900.0f }, { "vR", 2500.0f },
        { "mix", 0.5f }, { "cutoff", 2500.0f },
    };

    // The level row reaches 4, so 2.32 is within range. With vS at 0 the sustain level is zero,
    // which leaves the length of a held note to vD, 3000 ms here.
    constexpr ParamOverride glassPluck[] {
        { "level", 2.32f }, { "otLevel", 1.0f }, { "noise", 0.1f }, { "track", 1.0f }, { "t60", 10.0f },
        { "damp", 0.0f }, { "lines", 2.0f }, { "spread", 3.0f }, { "drift", 0.1f }, { "vD", 3000.0f },
        { "vS", 0.0f }, { "vR", 1500.0f }, { "mix", 0.3f }, { "cutoff", 9000.0f },
    };

    constexpr ParamOverride growlBass[] {
        { "level", 0.77f }, { "track", 1.0f }, { "edge", 0.8f }, { "bite", 0.45f }, { "t60", 2.0f },
        { "damp", 0.2f }, { "lines", 2.0f }, { "spread", 4.0f }, { "couple", 0.3f }, { "drift", 0.15f },
        { "cutoff", 1400.0f }, { "envAmt", 2.0f }, { "mD", 400.0f }, { "mS", 0.2f }, { "vA", 4.0f },
        { "vS", 0.85f }, { "vR", 300.0f }, { "mix", 0.1f },
    };

    constexpr ParamOverride driftChoir[] {
        { "level", 0.26f }, { "bow", 0.5f }, { "track", 1.0f }, { "drift", 0.7f }, { "driftRate", 0.3f },
        { "lines", 3.0f }, { "spread", 12.0f }, { "swirl", 0.2f }, { "t60", 3.0f }, { "vA", 600.0f },
        { "vR", 2000.0f }, { "mix", 0.45f }, { "cutoff", 3000.0f },
    };

    // The negative glide is valid because that row runs from -600 to 600 cents.
    constexpr ParamOverride wildLead[] {
        { "level", 1.34f }, { "track", 0.7f }, { "edge", 1.0f }, { "bite", 0.3f }, { "couple", 0.5f },
        { "swirl", 0.3f }, { "lines", 2.0f }, { "spread", 15.0f }, { "glide", -100.0f }, { "glideTime", 120.0f },
        { "vibDepth", 15.0f }, { "t60", 1.5f }, { "cutoff", 5000.0f }, { "res", 0.3f }, { "mix", 0.25f },
    };

    constexpr ParamOverride bellRing[] {
        { "level", 1.05f }, { "track", 1.0f }, { "t60", 12.0f }, { "damp", 0.03f }, { "lines", 3.0f },
        { "spread", 4.0f }, { "couple", 0.1f }, { "drift", 0.2f }, { "vD", 6000.0f }, { "vS", 0.0f },
        { "vR", 4000.0f }, { "mix", 0.4f }, { "cutoff", 8000.0f },
    };

    // Replaces the defaults of 2 lines, 6 cents of spread and 0.2 drift. The Soft tone repeats the
    // default partial rows and spectrum A, so besides these three rows only spectrum B differs
    // from the starting state.
    constexpr ParamOverride init[] {
        { "lines", 1.0f }, { "spread", 0.0f }, { "drift", 0.0f },
    };
}

FactoryProgram makeFactoryProgram (const char* name, const char* toneName,
                                   const ParamOverride* overrides, size_t numOverrides)
{
    // The values, shape and tone have no initialisers, so the steps below must fill every one of
    // them.
    FactoryProgram program;
    program.name = name;

    for (int row = 0; row < numParams; ++row)
        program.values[row] = paramSpecs[row].def;

    // Must come before applyTone, which writes both spectra but leaves the curves alone; the flat
    // curves come from here.
    program.shape = initShapeData();
    // indexOf gives -1 for an unknown name, and jmax turns that into 0, so the stored index
    // matches the tone that is applied.
    program.tone = juce::jmax (0, toneNames().indexOf (juce::String (toneName)));

    applyTone (program.values, program.shape, program.tone);

    // Runs after the tone so that an override wins over a row the tone also writes. When an
    // identifier occurs twice, the later entry stays.
    for (size_t i = 0; i < numOverrides; ++i)
        program.values[rowOfId (overrides[i].id)] = overrides[i].value;

    return program;
}

const std::vector<FactoryProgram>& factoryPrograms()
{
    // The array overload deduces each list's length, so a list can grow without a count to update.
    // A new program belongs at the end, because inserting one earlier shifts the numbers of those
    // after it.
    static const std::vector<FactoryProgram> list {
        makeFactoryProgram ("Twin Lines", "Soft", twinLines),
        makeFactoryProgram ("Edge Bow", "Bowed", edgeBow),
        makeFactoryProgram ("Swirl Pad", "Hollow", swirlPad),
        makeFactoryProgram ("Glass Pluck", "Glass", glassPluck),
        makeFactoryProgram ("Growl Bass", "Reed", growlBass),
        makeFactoryProgram ("Drift Choir", "Vowel", driftChoir),
        makeFactoryProgram ("Wild Lead", "Primes", wildLead),
        makeFactoryProgram ("Bell Ring", "Bell", bellRing),
        makeFactoryProgram ("Init", "Soft", init),
    };

    return list;
}

} // namespace Lro
