#include "QuillaryCore/Pipeline/Engines/InstagramImageOCRProcessor.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/PipelineError.hpp"
#include "tests/TestSupport/TempDir.hpp"
#include "tests/TestSupport/VisionTestImages.hpp"

using namespace quillary;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kLanguages = {"en-US", "de-DE"};

PipelineError::Kind failureKind(const InstagramImageOCRProcessor& processor, const fs::path& media, std::string& message) {
    try {
        processor.process(Episode{}, media, {});
    } catch (const PipelineError& error) {
        message = error.what();
        return error.kind();
    }
    ADD_FAILURE() << "no PipelineError for " << media;
    return PipelineError::Kind::skipped;
}

}  // namespace

TEST(InstagramImageOCRProcessor, ReadsSlidesInNameOrderAndSkipsWhatIsNoImage) {
    TempDir post;
    testsupport::writeTextPNG(post / "b.png", "SECOND SLIDE");
    testsupport::writeTextPNG(post / "A.JPG", "FIRST SLIDE");
    testsupport::writeTextPNG(post / ".hidden.png", "HIDDEN");
    testsupport::writeFile(post / "notes.txt", "not an image");
    testsupport::writeFile(post / "c.webp", "broken bytes");
    InstagramImageOCRProcessor processor(VisionOCR{}, kLanguages);
    EXPECT_EQ(processor.process(Episode{}, post.path(), {}), "FIRST SLIDE\nSECOND SLIDE");
}

TEST(InstagramImageOCRProcessor, BrokenImagesAreSkippedButEngineFailuresFail) {
    TempDir post;
    testsupport::writeFile(post / "only.png", "broken bytes");
    InstagramImageOCRProcessor processor(VisionOCR{}, kLanguages);
    EXPECT_EQ(processor.process(Episode{}, post.path(), {}), "");
    EXPECT_EQ(processor.process(Episode{}, post / "only.png", {}), "");

    TempDir readable;
    testsupport::writeTextPNG(readable / "slide.png", "TEXT");
    InstagramImageOCRProcessor noLanguageData(VisionOCR{}, {"xx-XX"});
    std::string message;
    EXPECT_EQ(failureKind(noLanguageData, readable.path(), message), PipelineError::Kind::transient);
    EXPECT_TRUE(message.starts_with("OCR failed on slide.png: ")) << message;

    EXPECT_EQ(failureKind(processor, post / "missing", message), PipelineError::Kind::permanent);
    EXPECT_EQ(message, "Media path does not exist: " + (post / "missing").string());
}

TEST(InstagramImageOCRProcessor, AStopRequestEndsTheWork) {
    TempDir post;
    testsupport::writeFile(post / "a.png", "x");
    std::stop_source stop;
    stop.request_stop();
    InstagramImageOCRProcessor processor(VisionOCR{}, kLanguages);
    EXPECT_THROW(processor.process(Episode{}, post.path(), stop.get_token()), PipelineError);
}

TEST(InstagramImageOCRProcessor, CollectsAndDeduplicates) {
    TempDir folder;
    for (const char* name : {"img2.jpg", "img10.jpg", "b.png", "B.HEIC", ".x.png", "c.gif", "d.webp"}) {
        testsupport::writeFile(folder / name, "");
    }
    fs::create_directories(folder / "sub.png");
    std::vector<std::string> names;
    for (const auto& path : InstagramImageOCRProcessor::collectImages(folder.path())) names.push_back(path.filename());
    EXPECT_EQ(names, (std::vector<std::string>{"B.HEIC", "b.png", "d.webp", "img10.jpg", "img2.jpg", "sub.png"}));
    EXPECT_THROW(InstagramImageOCRProcessor::collectImages(folder / "missing"), fs::filesystem_error);

    using Lines = std::vector<std::string>;
    EXPECT_EQ(InstagramImageOCRProcessor::deduplicateConsecutive({"Hello", "Hello", "World", "World", "End"}),
              (Lines{"Hello", "World", "End"}));
    EXPECT_EQ(InstagramImageOCRProcessor::deduplicateConsecutive({"A", "B", "A"}), (Lines{"A", "B", "A"}));
}
