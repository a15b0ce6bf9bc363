/*
 * One constant table describes the parameters, and an entry's position is its row number, which
 * indexes the values array of a sound. createLayout builds the host's parameters from it,
 * readPatchXml takes defaults and clamping limits from it, and createPatchXml writes its
 * identifiers. Lookups by text stop at the first match, so identifiers must be unique. A row
 * marked logSkew needs a minimum above 0 for logSkewFor; cutoff, from 60 to 16000, then has about
 * 980 Hz at mid-travel. Changing a default also changes factory programs that do not override it
 * and patches that lack the row.
 */
#include "engine/text/ParamTable.h"

namespace Lro
{

// Identifiers are stored in plug-in states and patch files: never rename, never reorder.
const ParamSpec paramSpecs[numParams] = {
    //  id, name, group, min, max, def, logSkew, integer, unit
    { "partials", "Partials", "strike", 1.0f, 32.0f, 6.0f, false, true, "" }, // 0
    { "tilt", "Bright", "strike", -12.0f, 12.0f, 0.0f, false, false, "dB/oct" }, // 1
    { "oddEven", "Odd/even", "strike", -1.0f, 1.0f, 0.0f, false, false, "" }, // 2
    { "pluck", "Pluck point", "strike", 0.0f, 0.5f, 0.0f, false, false, "" }, // 3
    { "stretch", "Metal", "strike", -0.05f, 0.3f, 0.0f, false, false, "" }, // 4
    { "sieve", "Partial set", "strike", 0.0f, 5.0f, 0.0f, false, true, "" }, // 5
    { "seed", "Random seed", "strike", 1.0f, 99.0f, 7.0f, false, true, "" }, // 6
    { "fFreq", "Formant", "strike", 150.0f, 6000.0f, 1200.0f, true, false, "Hz" }, // 7
    { "fGain", "Formant boost", "strike", 0.0f, 24.0f, 0.0f, false, false, "dB" }, // 8
    { "fWidth", "Formant width", "strike", 0.2f, 2.0f, 0.6f, false, false, "oct" }, // 9
    { "morph", "A to B morph", "strike", 0.0f, 1.0f, 0.0f, false, false, "" }, // 10
    { "morphTime", "Morph time", "strike", 0.0f, 4000.0f, 0.0f, false, false, "ms" }, // 11
    { "velMorph", "Velocity to B", "strike", 0.0f, 1.0f, 0.0f, false, false, "" }, // 12
    { "otPitch", "Overtone pitch", "strike", 3.0f, 7.0f, 4.5f, false, false, "V" }, // 13
    { "curveDepth", "Curve depth", "strike", 0.0f, 2.0f, 1.0f, false, false, "" }, // 14
    { "track", "Tuning", "strike", 0.0f, 1.0f, 0.0f, false, false, "" }, // 15
    { "detune", "Detune from key", "strike", -1200.0f, 1200.0f, 0.0f, false, false, "ct" }, // 16
    { "velPitch", "Velocity to pitch", "strike", 0.0f, 1.7f, 0.0f, false, false, "oct" }, // 17
    { "otLevel", "Overtone level", "strike", 0.0f, 1.0f, 0.8f, false, false, "" }, // 18
    { "velLevel", "Velocity to level", "strike", 0.0f, 1.0f, 0.5f, false, false, "" }, // 19
    { "noise", "Breath", "strike", 0.0f, 1.0f, 0.3f, false, false, "" }, // 20
    { "attack", "Strike attack", "strike", 1.0f, 400.0f, 5.0f, true, false, "ms" }, // 21
    { "decay", "Strike decay", "strike", 1.0f, 400.0f, 4.0f, true, false, "ms" }, // 22
    { "bow", "Bow", "strike", 0.0f, 1.0f, 0.0f, false, false, "" }, // 23
    { "direct", "Direct out", "strike", 0.0f, 1.0f, 0.0f, false, false, "" }, // 24
    { "dethump", "De-thump", "strike", 15.0f, 2000.0f, 60.0f, true, false, "Hz" }, // 25
    { "lines", "Lines", "motion", 1.0f, 3.0f, 2.0f, false, true, "" }, // 26
    { "spread", "Spread", "motion", 0.0f, 30.0f, 6.0f, false, false, "ct" }, // 27
    { "lineWidth", "Line width", "motion", 0.0f, 1.0f, 0.7f, false, false, "" }, // 28
    { "couple", "Couple", "motion", 0.0f, 1.0f, 0.0f, false, false, "" }, // 29
    { "swirl", "Swirl", "motion", 0.0f, 1.0f, 0.0f, false, false, "" }, // 30
    { "drift", "Drift", "motion", 0.0f, 1.0f, 0.2f, false, false, "" }, // 31
    { "driftRate", "Drift rate", "motion", 0.05f, 4.0f, 0.6f, true, false, "Hz" }, // 32
    { "edge", "Edge", "string", 0.0f, 1.0f, 0.0f, false, false, "" }, // 33
    { "bite", "Bite", "string", 0.0f, 0.8f, 0.0f, false, false, "" }, // 34
    { "tunnel", "Tunnel", "string", 0.0f, 50.0f, 12.0f, false, false, "ms" }, // 35
    { "tune2", "Tap 2 tune", "string", -5.0f, 5.0f, 0.0f, false, false, "V" }, // 36
    { "tune3", "Tap 3 tune", "string", -5.0f, 5.0f, 0.0f, false, false, "V" }, // 37
    { "tune4", "Tap 4 tune", "string", -5.0f, 5.0f, 0.0f, false, false, "V" }, // 38
    { "move2", "Tap 2 env", "string", 0.0f, 2.0f, 0.0f, false, false, "" }, // 39
    { "move3", "Tap 3 env", "string", 0.0f, 2.0f, 0.0f, false, false, "" }, // 40
    { "move4", "Tap 4 env", "string", 0.0f, 2.0f, 0.0f, false, false, "" }, // 41
    { "lfoARate", "Shape A rate", "string", 0.2f, 8.0f, 1.0f, true, false, "Hz" }, // 42
    { "lfoAAmt", "Shape A amount", "string", 0.0f, 0.6f, 0.08f, false, false, "" }, // 43
    { "lfoBRate", "Shape B rate", "string", 0.2f, 8.0f, 1.6f, true, false, "Hz" }, // 44
    { "lfoBAmt", "Shape B amount", "string", 0.0f, 0.6f, 0.0f, false, false, "" }, // 45
    { "t60", "Sustain", "string", 0.3f, 60.0f, 30.0f, true, false, "s" }, // 46
    { "damp", "Damping", "string", 0.0f, 0.7f, 0.06f, false, false, "" }, // 47
    { "vibDepth", "Vibrato", "string", 0.0f, 60.0f, 12.0f, false, false, "ct" }, // 48
    { "vibRate", "Vibrato rate", "string", 0.5f, 9.0f, 4.5f, false, false, "Hz" }, // 49
    { "vibDelay", "Vibrato delay", "string", 0.0f, 1500.0f, 300.0f, false, false, "ms" }, // 50
    { "glide", "Glide", "string", -600.0f, 600.0f, 0.0f, false, false, "ct" }, // 51
    { "glideHold", "Glide hold", "string", 0.0f, 400.0f, 0.0f, false, false, "ms" }, // 52
    { "glideTime", "Glide time", "string", 5.0f, 1000.0f, 60.0f, true, false, "ms" }, // 53
    { "bendRange", "Bend range", "string", 0.0f, 12.0f, 2.0f, false, true, "semitones" }, // 54
    { "mA", "Env attack", "env", 1.0f, 10000.0f, 30.0f, true, false, "ms" }, // 55
    { "mD", "Env decay", "env", 1.0f, 10000.0f, 300.0f, true, false, "ms" }, // 56
    { "mS", "Env sustain", "env", 0.0f, 1.0f, 0.6f, false, false, "" }, // 57
    { "mR", "Env release", "env", 1.0f, 10000.0f, 600.0f, true, false, "ms" }, // 58
    { "cutoff", "Filter", "filter", 60.0f, 16000.0f, 3500.0f, true, false, "Hz" }, // 59
    { "res", "Resonance", "filter", 0.0f, 0.95f, 0.1f, false, false, "" }, // 60
    { "keyTrack", "Key tracking", "filter", 0.0f, 1.0f, 0.5f, false, false, "" }, // 61
    { "filterCurveDepth", "Filter curve depth", "filter", 0.0f, 2.0f, 1.0f, false, false, "" }, // 62
    { "envAmt", "Filter envelope", "filter", 0.0f, 5.0f, 1.0f, false, false, "oct" }, // 63
    { "velAmt", "Filter velocity", "filter", 0.0f, 4.0f, 1.0f, false, false, "oct" }, // 64
    { "vA", "Attack", "filter", 1.0f, 20000.0f, 4.0f, true, false, "ms" }, // 65
    { "vD", "Decay", "filter", 1.0f, 20000.0f, 800.0f, true, false, "ms" }, // 66
    { "vS", "Sustain level", "filter", 0.0f, 1.0f, 0.8f, false, false, "" }, // 67
    { "vR", "Release", "filter", 1.0f, 20000.0f, 900.0f, true, false, "ms" }, // 68
    { "volVel", "Velocity to volume", "filter", 0.0f, 1.0f, 0.6f, false, false, "" }, // 69
    { "level", "Program level", "filter", 0.0f, 4.0f, 0.7f, false, false, "" }, // 70
    { "chorusMix", "Chorus", "fx", 0.0f, 1.0f, 0.45f, false, false, "" }, // 71
    { "chorusDepth", "Chorus depth", "fx", 0.2f, 8.0f, 2.5f, false, false, "ms" }, // 72
    { "chorusRate", "Chorus rate", "fx", 0.05f, 3.0f, 0.33f, true, false, "Hz" }, // 73
    { "size", "Reverb size", "fx", 0.0f, 1.0f, 0.6f, false, false, "" }, // 74
    { "rdamp", "Reverb damping", "fx", 0.0f, 1.0f, 0.4f, false, false, "" }, // 75
    { "tailShift", "Tail shift", "fx", 0.0f, 30.0f, 6.0f, false, false, "ct" }, // 76
    { "width", "Reverb width", "fx", 0.0f, 1.0f, 0.8f, false, false, "" }, // 77
    { "mix", "Space", "fx", 0.0f, 1.0f, 0.3f, false, false, "" }, // 78
    { "master", "Volume", "fx", 0.0f, 2.0f, 0.8f, false, false, "" }, // 79
};

// Code reaches rows through the Row names, so each name must equal the position of its entry. This
// check ties master to the last row, 79 of 80, which createPatchXml relies on when it ends its
// loop there: a row placed after master would be left out of patch files. Only the last name is
// compared, so two names exchanged in the middle still compile, and the names between must be kept
// in step with the table by hand. A new row therefore means changing the table, the Row names and
// numParams together.
static_assert (Row::master == numParams - 1, "Row names must cover the whole table");

} // namespace Lro
