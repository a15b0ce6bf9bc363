#include "engine/Voice.h"

// Placeholder until the voices are built: the engine keeps its rate and renders silence.
namespace Lro
{

void prepareVoices (VoiceEngine& engine, float sampleRate)
{
    engine.sampleRate = sampleRate;
    for (auto& voice : engine.voices)
    {
        voice.sampleRate = sampleRate;
        voice.active = false;
    }
}

void silenceVoices (VoiceEngine& engine)
{
    for (auto& voice : engine.voices)
        voice.active = voice.gate = false;
}

void noteOn (VoiceEngine&, const float*, int, float) {}
void noteOff (VoiceEngine&, int) {}
void renderVoices (VoiceEngine&, const float*, const ShapeData&, float*, float*, int) {}

} // namespace Lro
