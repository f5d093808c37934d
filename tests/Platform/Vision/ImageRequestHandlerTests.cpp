#include "Platform/Vision/ImageRequestHandler.hpp"

#include <gtest/gtest.h>

#include "Platform/Vision/ImageLoader.hpp"
#include "Platform/Vision/VisionError.hpp"
#include "tests/TestSupport/VisionTestImages.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace platform::vision;
using testsupport::TempDir;

TEST(VisionImages, BrokenFilesLoadAsNothing) {
    TempDir dir;
    testsupport::writeFile(dir / "notes.png", "this is a text file");
    EXPECT_FALSE(loadImage(dir / "notes.png"));
    EXPECT_FALSE(loadImage(dir / "missing.png"));
    EXPECT_FALSE(loadImage(dir.path()));
}

TEST(VisionText, TesseractReadsARenderedLine) {
    TempDir dir;
    testsupport::writeTextPNG(dir / "line.png", "HELLO WORLD 42");
    auto decoded = loadImage(dir / "line.png");
    ASSERT_TRUE(decoded);
    auto bitmap = makeCGImage(*decoded);
    ASSERT_TRUE(bitmap);
    RecognizeTextRequest request;
    request.recognitionLanguages = {"en-US", "de-DE"};
    ImageRequestHandler(*bitmap).perform(request);
    ASSERT_TRUE(request.results);
    ASSERT_EQ(request.results->size(), 1u);
    EXPECT_EQ(request.results->at(0).topCandidates(1), std::vector<std::string>{"HELLO WORLD 42"});
}

TEST(VisionText, MissingLanguageDataIsAnEngineFailure) {
    TempDir dir;
    testsupport::writeTextPNG(dir / "line.png", "HI");
    auto bitmap = makeCGImage(*loadImage(dir / "line.png"));
    RecognizeTextRequest request;
    request.recognitionLanguages = {"xx-XX"};
    EXPECT_THROW(ImageRequestHandler(*bitmap).perform(request), VisionError);
}

TEST(VisionBarcodes, ReadsAQRCode) {
    TempDir dir;
    testsupport::writeQRCodePNG(dir / "qr.png", "https://example.com/q");
    auto bitmap = makeCGImage(*loadImage(dir / "qr.png"));
    DetectBarcodesRequest request{{BarcodeSymbology::qr, BarcodeSymbology::aztec, BarcodeSymbology::dataMatrix}, {}};
    ImageRequestHandler(*bitmap).perform(request);
    ASSERT_TRUE(request.results);
    ASSERT_EQ(request.results->size(), 1u);
    EXPECT_EQ(request.results->at(0).payloadStringValue, "https://example.com/q");
}
