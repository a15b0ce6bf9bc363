/*
 * Serves the wood and logo pictures from image data in memory.
 */
#include "ui/Artwork.h"

#include "LirondoArtwork.h"

namespace LroUi
{
// Repeated calls can share the same cached pixels, so drawing into the result would alter other
// holders' picture.
juce::Image woodPicture() { return juce::ImageCache::getFromMemory (LroArtwork::wood_jpg, LroArtwork::wood_jpgSize); }

juce::Image logoPicture() { return juce::ImageCache::getFromMemory (LroArtwork::logo_png, LroArtwork::logo_pngSize); }
} // namespace LroUi
