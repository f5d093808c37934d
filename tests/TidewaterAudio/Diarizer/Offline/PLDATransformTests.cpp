#include "TidewaterAudio/Diarizer/Offline/Extraction/PLDATransform.hpp"

#include <cmath>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Concurrency/Cancellation.hpp"
#include "TidewaterAudio/Diarizer/Offline/Core/OfflineDiarizationError.hpp"
#include "tests/TidewaterAudio/Diarizer/Offline/OfflineTestSupport.hpp"

namespace {

using testing::HasSubstr;
using tidewater::OfflineDiarizationError;
using tidewater::PLDATransform;

std::vector<std::vector<float>> randomEmbeddings(std::size_t count) {
    std::mt19937 generator(7);
    std::normal_distribution<float> normal;
    std::vector<std::vector<float>> rows(count, std::vector<float>(256));
    for (auto& row : rows) {
        for (float& value : row) value = normal(generator);
    }
    return rows;
}

PLDATransform transform() {
    const auto models = offlinetests::loadModelSet();
    return PLDATransform(models.pldaRhoModel, models.pldaPsi);
}

TEST(PLDATransformTest, ProjectsEveryEmbeddingAsNumpyDoesAcrossBatches) {
    const auto embeddings = randomEmbeddings(33);
    const auto expected = offlinetests::numpyReference("plda", {{"embeddings", embeddings}})["rho"];
    const auto rows = transform().transform(embeddings);
    ASSERT_EQ(rows.size(), 33u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 128u);
        for (std::size_t k = 0; k < 128; ++k) {
            const double want = expected[i][k].get<double>();
            EXPECT_NEAR(rows[i][k], want, 1e-4 + 1e-5 * std::abs(want)) << i;
        }
    }
    EXPECT_EQ(transform().transform(embeddings[32]), rows[32]);
    EXPECT_EQ(transform().phiParameters().size(), 128u);
}

TEST(PLDATransformTest, RefusesWrongLengthsBeforeAnyModelCall) {
    auto embeddings = randomEmbeddings(3);
    embeddings[2].resize(255);
    try {
        transform().transform(embeddings);
        FAIL() << "a 255-value embedding was projected";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::invalidConfiguration);
        EXPECT_STREQ(error.what(), "Invalid configuration: Expected 256-dim embeddings, got 255");
    }
    EXPECT_THAT([&] { transform().transform(embeddings[2]); },
                testing::ThrowsMessage<OfflineDiarizationError>(HasSubstr("256-dim embedding, got 255")));
    EXPECT_TRUE(transform().transform(std::vector<std::vector<float>>{}).empty());
}

TEST(PLDATransformTest, StopsWhenAsked) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(transform().transform(randomEmbeddings(2), stop.get_token()), platform::concurrency::CancelledError);
}

TEST(PLDATransformTest, ScoreIsTheCosineOfFullLengthRows) {
    std::vector<double> a(128, 0.0), b(128, 0.0), zero(128, 0.0);
    a[0] = 3;
    a[1] = 4;
    b[0] = 4;
    b[1] = 3;
    EXPECT_DOUBLE_EQ(PLDATransform::score(a, a), 1.0);
    EXPECT_DOUBLE_EQ(PLDATransform::score(a, b), 24.0 / 25.0);
    EXPECT_EQ(PLDATransform::score(zero, a), 0.0);
    EXPECT_EQ(PLDATransform::score(std::vector<double>(127, 1.0), std::vector<double>(127, 1.0)), 0.0);
}

}  // namespace
