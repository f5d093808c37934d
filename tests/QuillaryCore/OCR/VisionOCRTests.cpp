#include "QuillaryCore/OCR/VisionOCR.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/OCR/OCRExtraction.hpp"
#include "QuillaryCore/OCR/VisionOCRError.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TestSupport/VisionTestImages.hpp"

using namespace quillary;
using testsupport::TempDir;

TEST(VisionOCR, ReadsTextAndCodesAndRejectsFilesThatAreNoImages) {
    TempDir dir;
    testsupport::writeTextPNG(dir / "blank.png", "");
    testsupport::writeQRCodePNG(dir / "qr.png", "quillary");
    testsupport::writeFile(dir / "text.png", "plain text");
    VisionOCR ocr;
    EXPECT_EQ(ocr.recognizeJoinedText(dir / "blank.png", {"en-US"}), "");
    EXPECT_EQ(ocr.detectQRCodes(dir / "qr.png"), std::vector<std::string>{"quillary"});
    try {
        ocr.recognizeText(dir / "text.png", {"en-US"});
        FAIL() << "a text file was read as an image";
    } catch (const VisionOCRError& error) {
        EXPECT_EQ(error.code(), VisionOCRError::Code::imageLoadFailed);
        EXPECT_EQ(error.url(), dir / "text.png");
    }
}

TEST(OCRExtraction, HashtagsMentionsAndLinks) {
    using List = std::vector<std::string>;
    EXPECT_EQ(OCRExtraction::hashtags("#Travel then #travel and #a_b2 but x#tag"), (List{"travel", "a_b2"}));
    EXPECT_EQ(OCRExtraction::hashtags("#" + std::string(105, 'a')), List{std::string(100, 'a')});
    EXPECT_EQ(OCRExtraction::mentions("@a @User.Name mail me@example.com"), (List{"@user.name", "@example.com"}));
    EXPECT_EQ(OCRExtraction::urls("See https://Example.com/a?b=1, mail bob@example.org or "
                                  "(www.test.org/x) and https://Example.com/a?b=1 again; ftp://files.test"),
              (List{"https://Example.com/a?b=1", "http://www.test.org/x"}));
}
