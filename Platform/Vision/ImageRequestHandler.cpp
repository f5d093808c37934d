#include "Platform/Vision/ImageRequestHandler.hpp"

#include <map>
#include <memory>

// Results as UTF-8 std::string rather than the older wide strings.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "Platform/Vision/VisionError.hpp"

namespace platform::vision {
namespace {

// Tesseract names its language data by ISO 639-2 codes.
std::string tesseractLanguage(const std::string& identifier) {
    static const std::map<std::string, std::string> codes = {
        {"en", "eng"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"it", "ita"}, {"pt", "por"},
        {"nl", "nld"}, {"pl", "pol"}, {"sv", "swe"}, {"da", "dan"}, {"nb", "nor"}, {"fi", "fin"},
        {"cs", "ces"}, {"tr", "tur"}, {"ru", "rus"}, {"uk", "ukr"}, {"ja", "jpn"}, {"ko", "kor"},
        {"zh", "chi_sim"}};
    std::string base = identifier.substr(0, identifier.find_first_of("-_"));
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = codes.find(base);
    return found == codes.end() ? base : found->second;
}

std::string tesseractLanguages(const std::vector<std::string>& identifiers) {
    std::string joined;
    for (const auto& identifier : identifiers) {
        std::string code = tesseractLanguage(identifier);
        if (code.empty() || joined.find(code) != std::string::npos) continue;
        if (!joined.empty()) joined += '+';
        joined += code;
    }
    return joined.empty() ? "eng" : joined;
}

std::string trimmedLine(const char* text) {
    std::string line = text == nullptr ? "" : text;
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

struct TesseractDeleter {
    void operator()(tesseract::TessBaseAPI* api) const {
        api->End();
        delete api;
    }
};

ZXing::BarcodeFormats zxingFormats(const std::vector<BarcodeSymbology>& symbologies) {
    ZXing::BarcodeFormats formats;
    for (BarcodeSymbology symbology : symbologies) {
        switch (symbology) {
            case BarcodeSymbology::qr: formats |= ZXing::BarcodeFormat::QRCode; break;
            case BarcodeSymbology::aztec: formats |= ZXing::BarcodeFormat::Aztec; break;
            case BarcodeSymbology::dataMatrix: formats |= ZXing::BarcodeFormat::DataMatrix; break;
        }
    }
    return formats;
}

BarcodeSymbology symbologyOf(ZXing::BarcodeFormat format) {
    if (format == ZXing::BarcodeFormat::Aztec) return BarcodeSymbology::aztec;
    if (format == ZXing::BarcodeFormat::DataMatrix) return BarcodeSymbology::dataMatrix;
    return BarcodeSymbology::qr;
}

}  // namespace

void ImageRequestHandler::perform(RecognizeTextRequest& request) const {
    std::unique_ptr<tesseract::TessBaseAPI, TesseractDeleter> api(new tesseract::TessBaseAPI());
    const std::string languages = tesseractLanguages(request.recognitionLanguages);
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (!request.usesLanguageCorrection) {
        names.insert(names.end(), {"load_system_dawg", "load_freq_dawg"});
        values.insert(values.end(), {"0", "0"});
    }
    const auto mode = request.recognitionLevel == RecognizeTextRequest::RecognitionLevel::accurate
                          ? tesseract::OEM_LSTM_ONLY
                          : tesseract::OEM_DEFAULT;
    if (api->Init(nullptr, languages.c_str(), mode, nullptr, 0, &names, &values, false) != 0) {
        throw VisionError(VisionError::Code::engineUnavailable,
                          "Text recognition could not start: the language data \"" + languages +
                              "\" is not installed (install the tesseract-ocr language packages)");
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetImage(image_.pix());
    if (api->Recognize(nullptr) != 0) {
        throw VisionError(VisionError::Code::recognitionFailed, "Text recognition failed on the image");
    }
    std::vector<RecognizedTextObservation> observations;
    std::unique_ptr<tesseract::ResultIterator> lines(api->GetIterator());
    if (lines) {
        do {
            std::unique_ptr<char[]> text(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
            std::string line = trimmedLine(text.get());
            if (!line.empty()) observations.push_back(RecognizedTextObservation{{line}});
        } while (lines->Next(tesseract::RIL_TEXTLINE));
    }
    request.results = std::move(observations);
}

void ImageRequestHandler::perform(DetectBarcodesRequest& request) const {
    const std::vector<std::uint8_t> luminance = image_.luminance();
    if (luminance.empty()) throw VisionError(VisionError::Code::recognitionFailed, "Barcode detection failed on the image");
    ZXing::ImageView view(luminance.data(), image_.width(), image_.height(), ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(zxingFormats(request.symbologies));
    hints.setTryHarder(true);
    std::vector<BarcodeObservation> observations;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        std::string payload = result.text();
        observations.push_back(BarcodeObservation{symbologyOf(result.format()),
                                                  payload.empty() ? std::nullopt : std::optional(payload)});
    }
    request.results = std::move(observations);
}

}  // namespace platform::vision
