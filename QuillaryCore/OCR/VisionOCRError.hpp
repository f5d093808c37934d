#pragma once

#include <filesystem>

#include "Platform/Errors/Error.hpp"

namespace quillary {

// An image that cannot be read. Callers skip such an image; a failure of the
// recogniser itself is a platform::vision::VisionError instead.
class VisionOCRError : public platform::Error {
public:
    enum class Code { imageLoadFailed, cgImageConversionFailed };

    VisionOCRError(Code code, std::filesystem::path url);
    Code code() const { return code_; }
    const std::filesystem::path& url() const { return url_; }
    // imageLoadFailed("<path>") or cgImageConversionFailed("<path>")
    std::string logDescription() const override;

private:
    Code code_;
    std::filesystem::path url_;
};

}  // namespace quillary
