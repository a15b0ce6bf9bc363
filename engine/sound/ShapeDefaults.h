#pragma once

#include "engine/sound/ShapeData.h"

namespace Lro
{

// The shape every sound starts from before a tone, a patch or a state fills it: spectrum A is the
// "Soft" recipe, spectrum B a hollow saw, both curves flat with x from -5 to 5.
ShapeData initShapeData();

} // namespace Lro
