#pragma once

namespace platform::coreml {

class OpRegistry;

// Resizing the last two dimensions (height, width): nearest-neighbour and
// bilinear upsampling and resizing, and crop.
void registerImageResizingOps(OpRegistry& registry);

}  // namespace platform::coreml
