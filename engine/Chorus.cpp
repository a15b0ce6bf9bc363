#include "engine/Chorus.h"

// Placeholder until the chorus is built: it passes the signal through.
namespace Lro
{

void prepareChorus (ChorusState& chorus, float sampleRate) { chorus.sampleRate = sampleRate; }
void processChorus (ChorusState&, float*, float*, int, float, float, float) {}

} // namespace Lro
