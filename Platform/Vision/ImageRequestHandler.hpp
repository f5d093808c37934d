#pragma once

#include "Platform/Vision/CGImage.hpp"
#include "Platform/Vision/DetectBarcodesRequest.hpp"
#include "Platform/Vision/RecognizeTextRequest.hpp"

namespace platform::vision {

// Runs requests on one bitmap. Each call builds its own engine, so handlers
// on several threads never share state. Throws VisionError when the engine
// fails (missing language data, a failed recognition).
class ImageRequestHandler {
public:
    explicit ImageRequestHandler(const CGImage& image) : image_(image) {}

    void perform(RecognizeTextRequest& request) const;
    void perform(DetectBarcodesRequest& request) const;

private:
    const CGImage& image_;
};

}  // namespace platform::vision
