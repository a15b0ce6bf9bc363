#include "ui/Artwork.h"

// SKELETON: no pictures are embedded yet.
namespace LroUi
{
juce::Image woodPicture() { return {}; }
juce::Image logoPicture() { return {}; }
} // namespace LroUi
