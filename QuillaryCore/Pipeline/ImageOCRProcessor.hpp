#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// Reads the text of an image post from its downloaded file or folder of
// files. Blocking; call it from a worker thread. The text may be empty.
// A stop request ends the work between images (PipelineError::cancelled).
class ImageOCRProcessor {
public:
    virtual ~ImageOCRProcessor() = default;
    virtual std::string process(const Episode& episode, const std::filesystem::path& mediaPath,
                                std::stop_token stop) const = 0;
};

}  // namespace quillary
