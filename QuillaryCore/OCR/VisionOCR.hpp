#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillary {

// Reads text and barcodes in image files on the machine (Tesseract, with
// English and German data, and zxing-cpp). Blocking; no state between calls.
// Throws VisionOCRError when the image cannot be read and
// platform::vision::VisionError, unwrapped, when the engine fails.
struct VisionOCR {
    // Lines in reading order, each the best candidate unchanged.
    std::vector<std::string> recognizeText(const std::filesystem::path& image,
                                           const std::vector<std::string>& languages) const;
    std::string recognizeJoinedText(const std::filesystem::path& image, const std::vector<std::string>& languages) const;
    // String payloads of the QR, Aztec and Data Matrix codes found.
    std::vector<std::string> detectQRCodes(const std::filesystem::path& image) const;
};

}  // namespace quillary
