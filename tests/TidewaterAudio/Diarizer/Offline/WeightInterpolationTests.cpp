#include "TidewaterAudio/Diarizer/Offline/Extraction/WeightInterpolation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::FloatEq;
using tidewater::WeightInterpolation::InterpolationCoefficients;

TEST(WeightInterpolationTest, CellCentresMapOntoTheInputGrid) {
    const float a = 2, b = 10;
    EXPECT_THAT(InterpolationCoefficients(2, 4).interpolate({a, b}),
                ElementsAre(FloatEq(a), FloatEq(0.75f * a + 0.25f * b), FloatEq(0.25f * a + 0.75f * b), FloatEq(b)));
    EXPECT_THAT(InterpolationCoefficients(4, 2).interpolate({1, 3, 5, 9}), ElementsAre(FloatEq(2), FloatEq(7)));
    EXPECT_THAT(InterpolationCoefficients(1, 3).interpolate({4}), ElementsAre(4, 4, 4));
    EXPECT_TRUE(InterpolationCoefficients(3, 5).interpolate({}).empty());
}

TEST(WeightInterpolationTest, EqualLengthsAreAnIdentity) {
    std::vector<float> input(589);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = float(i % 7) * 0.25f;
    const InterpolationCoefficients coefficients(589, 589);
    EXPECT_EQ(coefficients.interpolate(input), input);
    EXPECT_EQ(coefficients.maxSourceIndex, 588);
    for (const float weight : coefficients.upperWeights) EXPECT_EQ(weight, 0);
}

}  // namespace
