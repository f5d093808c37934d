#include "tests/TestSupport/VisionTestImages.hpp"

#include <stdexcept>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <leptonica/allheaders.h>

namespace testsupport {

void writeTextPNG(const std::filesystem::path& path, const std::string& text) {
    L_BMF* font = bmfCreate(nullptr, 14);
    Pix* canvas = pixCreate(static_cast<l_int32>(60 + 45 * text.size()), 90, 32);
    if (font == nullptr || canvas == nullptr) throw std::runtime_error("Leptonica could not make the test image");
    pixSetAll(canvas);
    l_int32 width = 0;
    l_int32 overflow = 0;
    pixSetTextline(canvas, font, text.c_str(), 0x00000000, 30, 60, &width, &overflow);
    Pix* scaled = pixScale(canvas, 1.5f, 1.5f);
    pixWrite(path.c_str(), scaled, IFF_PNG);
    pixDestroy(&scaled);
    pixDestroy(&canvas);
    bmfDestroy(&font);
}

void writeQRCodePNG(const std::filesystem::path& path, const std::string& payload) {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(4);
    ZXing::BitMatrix matrix = writer.encode(payload, 200, 200);
    Pix* pix = pixCreate(matrix.width(), matrix.height(), 32);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) pixSetRGBPixel(pix, x, y, matrix.get(x, y) ? 0 : 255, matrix.get(x, y) ? 0 : 255, matrix.get(x, y) ? 0 : 255);
    }
    pixWrite(path.c_str(), pix, IFF_PNG);
    pixDestroy(&pix);
}

}  // namespace testsupport
