#include <gtest/gtest.h>

#include "ScriptedTdtModels.hpp"
#include "TidewaterAudio/ASR/Parakeet/ASRError.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/EncoderFrameView.hpp"
#include "TidewaterAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtModelInference.hpp"
#include "TidewaterAudio/Shared/ANEMemoryUtils.hpp"

namespace tidewater {
namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ASRError& error) {
        return error.what();
    }
    return "no error";
}

TEST(EncoderFrameViewTest, Layouts) {
    const std::vector<std::tuple<Shape, std::int64_t, std::int64_t, std::int64_t>> cases = {
        {{1, 1024, 188}, 100, 2, 100}, {{1, 188, 1024}, 500, 1, 188}, {{1, 1024, 1024}, 3, 2, 3}};
    for (const auto& [shape, valid, timeAxis, count] : cases) {
        EncoderFrameView view(MLMultiArray(shape, MLMultiArrayDataType::float32), valid, 1024);
        EXPECT_EQ(view.timeAxis(), timeAxis);
        EXPECT_EQ(view.count(), count);
    }
}

TEST(EncoderFrameViewTest, Refusals) {
    const std::string prefix = "ASR processing failed: ";
    const std::vector<std::tuple<Shape, MLMultiArrayDataType, std::int64_t, std::string>> cases = {
        {{1, 1024}, MLMultiArrayDataType::float32, 5, "Invalid encoder output shape: [1, 1024]"},
        {{2, 1024, 4}, MLMultiArrayDataType::float32, 5, "Unsupported batch dimension: 2"},
        {{1, 512, 4}, MLMultiArrayDataType::float32, 5, "Encoder hidden size mismatch: [1, 512, 4], expected 1024"},
        {{1, 1024, 4}, MLMultiArrayDataType::float32, 0, "Encoder output has no frames"},
        {{1, 1024, 4}, MLMultiArrayDataType::float16, 4, "Unsupported encoder output type: Float16"},
    };
    for (const auto& [shape, type, valid, message] : cases)
        EXPECT_EQ(messageOf([&] { EncoderFrameView(MLMultiArray(shape, type), valid, 1024); }), prefix + message);
    EncoderFrameView view(MLMultiArray({1, 1024, 4}, MLMultiArrayDataType::float32), 3, 1024);
    std::vector<float> frame(1024);
    EXPECT_EQ(messageOf([&] { view.copyFrame(3, frame.data(), 1); }), prefix + "Encoder frame index out of range: 3");
}

TEST(EncoderFrameViewTest, CopiesThroughPaddedStrides) {
    // Time-major output with rows padded from 20 to 32 elements.
    auto padded = ANEMemoryUtils::createAlignedArray({1, 3, 20}, MLMultiArrayDataType::float32, true);
    for (std::int64_t t = 0; t < 3; ++t)
        for (std::int64_t h = 0; h < 20; ++h) padded.setValue({0, t, h}, t * 100 + h);
    ASSERT_EQ(padded.strides()[1], 32);
    EncoderFrameView view(padded, 3, 20);
    std::vector<float> destination(40, -1);
    view.copyFrame(2, destination.data(), 2);
    for (int h = 0; h < 20; ++h) EXPECT_EQ(destination[static_cast<std::size_t>(2 * h)], 200 + h);
    EXPECT_EQ(destination[1], -1);

    auto hiddenMajor = testing::frameNumberedEncoderOutput(5, 20);
    EncoderFrameView other(hiddenMajor, 5, 20);
    std::vector<float> contiguous(20);
    other.copyFrame(4, contiguous.data(), 1);
    EXPECT_EQ(contiguous, std::vector<float>(20, 4.0f));
}

TEST(DecoderProjectionTest, AcceptedAndRefusedShapes) {
    for (const Shape& shape : {Shape{1, 1, 640}, Shape{1, 640, 1}}) {
        MLMultiArray projection(shape, MLMultiArrayDataType::float32);
        for (std::int64_t i = 0; i < 640; ++i) projection.setValue(i, i);
        auto step = TdtModelInference::normalizeDecoderProjection(projection);
        EXPECT_EQ(step.shape(), (Shape{1, 640, 1}));
        EXPECT_EQ(step.value(639), 639);
    }
    const std::string prefix = "ASR processing failed: ";
    EXPECT_EQ(messageOf([] {
                  TdtModelInference::normalizeDecoderProjection(MLMultiArray({1, 2, 640}, MLMultiArrayDataType::float32));
              }),
              prefix + "Decoder projection time axis must be 1: [1, 2, 640]");
    EXPECT_EQ(messageOf([] {
                  TdtModelInference::normalizeDecoderProjection(MLMultiArray({1, 1, 640}, MLMultiArrayDataType::float32),
                                                                MLMultiArray({1, 640, 2}, MLMultiArrayDataType::float32));
              }),
              prefix + "Prepared decoder step shape mismatch: 1x640x2");
    EXPECT_EQ(messageOf([] {
                  TdtModelInference::normalizeDecoderProjection(MLMultiArray({640}, MLMultiArrayDataType::float32));
              }),
              prefix + "Invalid decoder projection rank: [640]");
}

}  // namespace
}  // namespace tidewater
