#include "QuillaryCore/Events/JSONValue.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using quillary::JSONValue;
using quillary::JSONValueError;
using quillary::JSONValueErrorCode;

TEST(JSONValue, DecodesBooleansBeforeNumbers) {
    const JSONValue three = JSONValue::fromJSON(nlohmann::json::parse("3"));
    EXPECT_EQ(three.kind(), JSONValue::Kind::number);
    EXPECT_EQ(three.asNumber(), 3.0);
    const JSONValue yes = JSONValue::fromJSON(nlohmann::json::parse("true"));
    EXPECT_EQ(yes.kind(), JSONValue::Kind::boolean);
    EXPECT_TRUE(yes.asBool());
    EXPECT_EQ(JSONValue::fromJSON(nlohmann::json::parse("1")).kind(), JSONValue::Kind::number);
    EXPECT_TRUE(JSONValue::fromJSON(nlohmann::json::parse("null")).isNull());
    // Every number is a double, so integers past 2^53 lose precision.
    EXPECT_EQ(JSONValue::fromJSON(nlohmann::json::parse("9007199254740993")).asNumber(), 9007199254740992.0);
}

TEST(JSONValue, EqualityNeedsTheSameKind) {
    EXPECT_NE(JSONValue(1), JSONValue(true));
    EXPECT_NE(JSONValue("1"), JSONValue(1));
    EXPECT_NE(JSONValue(), JSONValue(false));
    EXPECT_EQ(JSONValue(2), JSONValue(2.0));
    EXPECT_EQ(JSONValue(JSONValue::Object{{"a", 1}, {"b", "x"}}), JSONValue(JSONValue::Object{{"b", "x"}, {"a", 1}}));
    EXPECT_NE(JSONValue(JSONValue::Array{1, 2}), JSONValue(JSONValue::Array{2, 1}));
}

TEST(JSONValue, MixedNestedArrayRoundTrips) {
    const JSONValue value(JSONValue::Array{
        1.5, "text", nullptr, true,
        JSONValue::Object{{"inner", JSONValue::Array{JSONValue::Object{{"deep", -2}}, JSONValue::Array{}}},
                          {"empty", JSONValue::Object{}}}});
    const std::string text = value.toJSON().dump();
    EXPECT_EQ(JSONValue::fromJSON(nlohmann::json::parse(text)), value);
}

TEST(JSONValue, BinaryDataCannotBeDecoded) {
    try {
        JSONValue::fromJSON(nlohmann::json::binary({1, 2, 3}));
        FAIL() << "decoded binary data";
    } catch (const JSONValueError& error) {
        EXPECT_EQ(error.code(), JSONValueErrorCode::cannotDecode);
        EXPECT_STREQ(error.what(), "Cannot decode JSONValue");
    }
}

TEST(JSONValue, NonFiniteNumbersCannotBeEncoded) {
    EXPECT_THROW(JSONValue(std::numeric_limits<double>::infinity()).toJSON(), JSONValueError);
    EXPECT_THROW(JSONValue(JSONValue::Array{std::nan("")}).toJSON(), JSONValueError);
}
