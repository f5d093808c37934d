#include "QuillaryCore/OCR/VisionOCR.hpp"

#include "Platform/Vision/ImageLoader.hpp"
#include "Platform/Vision/ImageRequestHandler.hpp"
#include "QuillaryCore/OCR/VisionOCRError.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"

namespace quillary {
namespace {

namespace vision = platform::vision;

vision::CGImage loadCGImage(const std::filesystem::path& image) {
    auto decoded = vision::loadImage(image);
    if (!decoded) throw VisionOCRError(VisionOCRError::Code::imageLoadFailed, image);
    auto bitmap = vision::makeCGImage(*decoded);
    if (!bitmap) throw VisionOCRError(VisionOCRError::Code::cgImageConversionFailed, image);
    return std::move(*bitmap);
}

}  // namespace

std::vector<std::string> VisionOCR::recognizeText(const std::filesystem::path& image,
                                                  const std::vector<std::string>& languages) const {
    const vision::CGImage bitmap = loadCGImage(image);
    vision::RecognizeTextRequest request;
    request.recognitionLevel = vision::RecognizeTextRequest::RecognitionLevel::accurate;
    request.usesLanguageCorrection = true;
    request.recognitionLanguages = languages;
    request.revision = 3;
    vision::ImageRequestHandler(bitmap).perform(request);
    std::vector<std::string> lines;
    if (!request.results) return lines;
    for (const auto& observation : *request.results) {
        for (std::string& candidate : observation.topCandidates(1)) lines.push_back(std::move(candidate));
    }
    return lines;
}

std::string VisionOCR::recognizeJoinedText(const std::filesystem::path& image,
                                           const std::vector<std::string>& languages) const {
    return StringPieces::join(recognizeText(image, languages), "\n");
}

std::vector<std::string> VisionOCR::detectQRCodes(const std::filesystem::path& image) const {
    const vision::CGImage bitmap = loadCGImage(image);
    vision::DetectBarcodesRequest request{
        {vision::BarcodeSymbology::qr, vision::BarcodeSymbology::aztec, vision::BarcodeSymbology::dataMatrix}, {}};
    vision::ImageRequestHandler(bitmap).perform(request);
    std::vector<std::string> payloads;
    if (!request.results) return payloads;
    for (const auto& observation : *request.results) {
        if (observation.payloadStringValue) payloads.push_back(*observation.payloadStringValue);
    }
    return payloads;
}

}  // namespace quillary
