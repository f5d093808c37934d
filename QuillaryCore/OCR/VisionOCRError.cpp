#include "QuillaryCore/OCR/VisionOCRError.hpp"

namespace quillary {
namespace {

std::string describe(VisionOCRError::Code code, const std::filesystem::path& url) {
    if (code == VisionOCRError::Code::imageLoadFailed) {
        return "The image " + url.string() + " could not be opened or decoded; it is skipped.";
    }
    return "The image " + url.string() + " could not be converted into a bitmap for text recognition; it is skipped.";
}

}  // namespace

VisionOCRError::VisionOCRError(Code code, std::filesystem::path url)
    : platform::Error(describe(code, url)), code_(code), url_(std::move(url)) {}

std::string VisionOCRError::logDescription() const {
    const char* name = code_ == Code::imageLoadFailed ? "imageLoadFailed" : "cgImageConversionFailed";
    return std::string(name) + "(\"" + url_.string() + "\")";
}

}  // namespace quillary
