#include "TidewaterAudio/Diarizer/Segmentation/SegmentationProcessor.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TidewaterAudio/Diarizer/Core/DiarizerError.hpp"
#include "tests/TidewaterAudio/Diarizer/Core/ScriptedDiarizerModels.hpp"

namespace {

using platform::coreml::MLMultiArray;
using platform::coreml::MLMultiArrayDataType;
using tidewater::SegmentationProcessor;
using Outputs = std::map<std::string, MLMultiArray>;

// A network answering with the given class scores, one row per frame, in
// `batch` identical entries except that later entries favour class 6.
std::shared_ptr<diarizertests::ScriptedModel> answering(const std::vector<std::vector<float>>& rows,
                                                        std::int64_t batch = 1) {
    return std::make_shared<diarizertests::ScriptedModel>([rows, batch](const diarizertests::Inputs&) {
        const auto frames = static_cast<std::int64_t>(rows.size());
        const auto classes = static_cast<std::int64_t>(rows.front().size());
        MLMultiArray scores({batch, frames, classes}, MLMultiArrayDataType::float32);
        for (std::int64_t b = 0; b < batch; ++b) {
            for (std::int64_t f = 0; f < frames; ++f) {
                for (std::int64_t k = 0; k < classes; ++k) {
                    scores.setValue({b, f, k}, b == 0 ? rows[f][k] : (k == 6 ? 9.0f : 0.0f));
                }
            }
        }
        return Outputs{{"segments", scores}};
    });
}

TEST(SegmentationProcessorTest, TheWindowIsTheSliceZeroPaddedOrCut) {
    const SegmentationProcessor processor;
    const auto model = answering({{1, 0, 0, 0, 0, 0, 0}});
    const std::vector<float> shortSlice(100000, 0.5f);
    processor.getSegments(shortSlice, *model, 160000);
    const auto& padded = model->calls[0].at("audio");
    ASSERT_EQ(padded.size(), 160000u);
    EXPECT_EQ(padded[99999], 0.5f);
    EXPECT_EQ(std::count(padded.begin() + 100000, padded.end(), 0.0f), 60000);

    std::vector<float> longSlice(200000, 0.25f);
    longSlice[160000] = 9.0f;
    processor.getSegments(longSlice, *model, 160000);
    const auto& cut = model->calls[1].at("audio");
    EXPECT_EQ(cut.size(), 160000u);
    EXPECT_EQ(cut.back(), 0.25f);
}

TEST(SegmentationProcessorTest, PowersetClassesBecomeSpeakerActivity) {
    const SegmentationProcessor processor;
    const auto model = answering({
        {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f},  // all equal: class 0
        {0, 3, 0, 0, 0, 0, 0},
        {0, 0, 3, 0, 0, 0, 0},
        {0, 0, 0, 3, 0, 0, 0},
        {0, 0, 0, 0, 3, 0, 0},
        {0, 0, 0, 0, 0, 3, 0},
        {0, 0, 0, 0, 0, 0, 3},
        {0, 0, 2, 0, 0, 2, 0},  // a tie goes to the lower class
    }, 2);
    const auto result = processor.getSegments(std::vector<float>(16000, 0.0f), *model, 160000);
    ASSERT_EQ(result.segments.size(), 1u);
    using Row = std::vector<float>;
    EXPECT_THAT(result.segments[0], testing::ElementsAre(Row{0, 0, 0}, Row{1, 0, 0}, Row{0, 1, 0}, Row{0, 0, 1},
                                                         Row{1, 1, 0}, Row{1, 0, 1}, Row{0, 1, 1}, Row{0, 1, 0}));
    EXPECT_TRUE(result.featureProvider.featureValue("segments"));
}

TEST(SegmentationProcessorTest, UnusableOutputsAreErrors) {
    const SegmentationProcessor processor;
    const std::vector<float> audio(160000, 0.0f);
    const struct {
        std::string name;
        Outputs outputs;
        std::string message;
    } cases[] = {
        {"no segments", {}, "Missing segments output from segmentation model"},
        {"two dimensions", {{"segments", MLMultiArray({4, 7}, MLMultiArrayDataType::float32)}}, "[batch, frames"},
        {"eight classes", {{"segments", MLMultiArray({1, 4, 8}, MLMultiArrayDataType::float32)}}, "up to 7 classes"},
        {"no frames", {{"segments", MLMultiArray({1, 0, 7}, MLMultiArrayDataType::float32)}}, "at least one frame"},
    };
    for (const auto& c : cases) {
        const diarizertests::ScriptedModel model([&](const diarizertests::Inputs&) { return c.outputs; });
        try {
            processor.getSegments(audio, model, 160000);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const tidewater::DiarizerError& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(c.message)) << c.name;
        }
    }
}

}  // namespace
