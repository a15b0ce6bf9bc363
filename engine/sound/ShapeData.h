#pragma once

namespace Lro
{

constexpr int numBars = 32;
constexpr int curvePoints = 11;

// The drawn part of a sound: two 32-bar spectra and two 11-point curves stored as x0, y0, ... x10, y10.
struct ShapeData
{
    float barsA[numBars];
    float barsB[numBars];
    float curveOT[curvePoints * 2];
    float curveF[curvePoints * 2];
};

static_assert (sizeof (ShapeData) == 108 * sizeof (float), "ShapeData is 108 packed floats");

} // namespace Lro
