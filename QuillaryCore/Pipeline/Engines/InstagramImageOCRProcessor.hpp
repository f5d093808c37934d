#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "QuillaryCore/OCR/VisionOCR.hpp"
#include "QuillaryCore/Pipeline/ImageOCRProcessor.hpp"

namespace quillary {

// Reads the text of an Instagram image post: one image or a folder of
// slides, image after image in file-name order, with runs of repeated lines
// collapsed. An unreadable image is skipped; a failing recogniser fails the
// post (PipelineError::transient) so it can be retried.
struct InstagramImageOCRProcessor : ImageOCRProcessor {
    VisionOCR ocr;
    std::vector<std::string> languages;  // the composition root passes "en-US", "de-DE"

    InstagramImageOCRProcessor(VisionOCR ocr, std::vector<std::string> languages)
        : ocr(ocr), languages(std::move(languages)) {}

    std::string process(const Episode& episode, const std::filesystem::path& mediaPath,
                        std::stop_token stop) const override;

    // Direct entries with an image extension, hidden files left out, sorted
    // by file name in code-point order. Throws the file system's error.
    static std::vector<std::filesystem::path> collectImages(const std::filesystem::path& folder);
    static std::vector<std::string> deduplicateConsecutive(const std::vector<std::string>& lines);
};

}  // namespace quillary
