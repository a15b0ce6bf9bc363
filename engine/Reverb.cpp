#include "engine/Reverb.h"

// Placeholder until the reverb is built: it passes the signal through.
namespace Lro
{

void prepareReverb (ReverbState& reverb, float sampleRate) { reverb.sampleRate = sampleRate; }
void configureReverb (ReverbState&, float, float, float, float) {}
void processReverb (ReverbState&, float*, float*, int, float, float) {}

} // namespace Lro
