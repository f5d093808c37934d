// classify against numpy: a softmax over five logits, labelled once by texts
// and once by numbers; the label and the probabilities by label are the
// outputs a classifier gives back, no multi-arrays.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/CoreML/MLModel.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;
using nlohmann::json;

void expectProbabilities(const MLDictionary& actual, const json& expected, bool numberKeys) {
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [label, probability] : expected.items()) {
        SCOPED_TRACE("class " + label);
        const MLDictionaryKey key = numberKeys ? MLDictionaryKey(std::stoll(label)) : MLDictionaryKey(label);
        ASSERT_TRUE(actual.contains(key));
        EXPECT_NEAR(actual.at(key), probability.get<double>(), 1e-6);
    }
}

TEST(ClassifierTest, GivesTheLikeliestLabelAndEveryLabelsProbability) {
    const testsupport::TempDir folder;
    const auto cases = coremltests::generateCases(folder.path(), "classify");
    ASSERT_EQ(cases.size(), 1u);
    const json expected = json::parse(testsupport::readFile(cases.front() / "classify.json"));
    const MLModel model(cases.front());
    EXPECT_EQ(model.modelDescription().outputDescriptionsByName.at("label").type, MLFeatureType::string);
    EXPECT_EQ(model.modelDescription().outputDescriptionsByName.at("label_probs").type, MLFeatureType::dictionary);
    const MLDictionaryFeatureProvider outputs = model.prediction(coremltests::caseInputs(cases.front()));

    EXPECT_EQ(outputs.featureValue("label")->stringValue(), expected["label"].get<std::string>());
    EXPECT_EQ(outputs.featureValue("number")->type(), MLFeatureType::int64);
    EXPECT_EQ(outputs.featureValue("number")->int64Value(), expected["number"].get<std::int64_t>());
    expectProbabilities(outputs.featureValue("label_probs")->dictionaryValue(), expected["label_probs"], false);
    expectProbabilities(outputs.featureValue("number_probs")->dictionaryValue(), expected["number_probs"], true);
}

}  // namespace
