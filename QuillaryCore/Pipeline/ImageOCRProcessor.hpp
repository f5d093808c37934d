#pragma once

#include <filesystem>
#include <string>

#include "QuillaryCore/Models/Episode.hpp"

namespace quillary {

// Reads the text of an image post from its downloaded file or folder of
// files. Blocking; call it from a worker thread. The text may be empty.
class ImageOCRProcessor {
public:
    virtual ~ImageOCRProcessor() = default;
    virtual std::string process(const Episode& episode, const std::filesystem::path& mediaPath) const = 0;
};

}  // namespace quillary
