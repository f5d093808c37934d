#pragma once

namespace platform::coreml {

class OpRegistry;

// Sampling images at computed points: crop_resize (boxes), affine (a
// transform), resample (given coordinates) and resize (the last dimensions,
// linearly or to the nearest element).
void registerImageSamplingOps(OpRegistry& registry);

}  // namespace platform::coreml
