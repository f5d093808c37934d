// A Whisper-encoder-shaped program (two convolutions, 4 layers of width 384
// with 6 heads, random fp16 weights) end to end against numpy, over 300 frames
// instead of Whisper's 1500 to keep the sanitized run short; the full length
// is timed in bench/CoreML/EncoderBenchmark.cpp.
#include <gtest/gtest.h>

#include "Platform/CoreML/MLModel.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

TEST(EncoderTest, MatchesNumpyEndToEnd) {
    const testsupport::TempDir folder;
    const auto cases = coremltests::generateCases(folder.path(), "short_encoder");
    ASSERT_EQ(cases.size(), 1u);
    const platform::coreml::MLModel model(cases.front());
    const auto& inputs = model.modelDescription().inputDescriptionsByName;
    ASSERT_TRUE(inputs.contains("melspectrogram_features"));
    EXPECT_EQ(inputs.at("melspectrogram_features").multiArrayConstraint->shape, (std::vector<std::int64_t>{1, 80, 600}));
    coremltests::checkOutputs(cases.front(), model.prediction(coremltests::caseInputs(cases.front())));
}

}  // namespace
