#include "QuillaryCore/Pipeline/Engines/InstagramImageOCRProcessor.hpp"

#include <algorithm>
#include <array>

#include "Platform/Unicode/CaseMapping.hpp"
#include "QuillaryCore/OCR/VisionOCRError.hpp"
#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 6> kImageExtensions = {"jpg", "jpeg", "png", "heic", "heif", "webp"};

bool hasImageExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (extension.empty()) return false;
    extension = platform::unicode::lowercased(extension.substr(1));
    return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
}

}  // namespace

std::string InstagramImageOCRProcessor::process(const Episode& /*episode*/, const fs::path& mediaPath,
                                                std::stop_token stop) const {
    std::error_code error;
    const fs::file_status status = fs::status(mediaPath, error);
    if (!fs::exists(status)) throw PipelineError::permanent("Media path does not exist: " + mediaPath.string());
    const std::vector<fs::path> images = fs::is_directory(status) ? collectImages(mediaPath) : std::vector{mediaPath};
    std::vector<std::string> lines;
    for (const fs::path& image : images) {
        if (stop.stop_requested()) throw PipelineError::cancelled("OCR cancelled");
        try {
            std::vector<std::string> found = ocr.recognizeText(image, languages);
            lines.insert(lines.end(), found.begin(), found.end());
        } catch (const VisionOCRError&) {
            continue;  // not a readable image: the other slides still count
        } catch (const std::exception& failure) {
            throw PipelineError::transient("OCR failed on " + image.filename().string() + ": " + failure.what());
        }
    }
    if (lines.empty()) return {};
    return StringPieces::join(deduplicateConsecutive(lines), "\n");
}

std::vector<fs::path> InstagramImageOCRProcessor::collectImages(const fs::path& folder) {
    std::vector<fs::path> images;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || !hasImageExtension(entry.path())) continue;
        images.push_back(entry.path());
    }
    std::sort(images.begin(), images.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return images;
}

std::vector<std::string> InstagramImageOCRProcessor::deduplicateConsecutive(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const auto& line : lines) {
        if (kept.empty() || kept.back() != line) kept.push_back(line);
    }
    return kept;
}

}  // namespace quillary
