/*
 * Computes the starting spectra and curves by formula, with no shared state, so each call returns
 * an independent shape.
 */
#include "engine/sound/ShapeDefaults.h"

namespace Lro
{

ShapeData initShapeData()
{
    ShapeData shape {};

    constexpr float softBars[] { 1.0f, 0.55f, 0.4f, 0.3f, 0.22f, 0.16f };

    for (int i = 0; i < numBars; ++i)
    {
        const int n = i + 1;
        shape.barsA[i] = i < 6 ? softBars[i] : 0.0f;
        // Even partials get 0.15 of the 1/n level: the first four bars are 1, 0.075, 0.333 and
        // 0.0375.
        shape.barsB[i] = (n % 2 == 1 ? 1.0f : 0.15f) / static_cast<float> (n);
    }

    for (int p = 0; p < curvePoints; ++p)
    {
        const float x = static_cast<float> (p - 5);
        shape.curveOT[2 * p] = x;
        shape.curveOT[2 * p + 1] = 0.0f;
        shape.curveF[2 * p] = x;
        shape.curveF[2 * p + 1] = 0.0f;
    }

    return shape;
}

} // namespace Lro
