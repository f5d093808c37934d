#include "QuillaryParakeet/ParakeetWordAssembly.hpp"

#include <gtest/gtest.h>

namespace {

using quillary::TimedWord;
using tidewater::TokenTiming;

TokenTiming token(std::string text, double start, double end) { return TokenTiming{std::move(text), 0, start, end, 1.0f}; }

struct AssemblyCase {
    const char* name;
    std::vector<TokenTiming> tokens;
    std::vector<TimedWord> words;
};

class ParakeetWordAssemblyTest : public testing::TestWithParam<AssemblyCase> {};

TEST_P(ParakeetWordAssemblyTest, TokensBecomeWords) {
    EXPECT_EQ(quillary::parakeet::ParakeetWordAssembly::words(GetParam().tokens), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ParakeetWordAssemblyTest,
    testing::Values(
        AssemblyCase{"PiecesJoinAndSpecialTokensGo",
                     {token("▁Hel", 0.0, 0.1), token("lo", 0.1, 0.2), token("▁wor", 0.3, 0.4), token("ld", 0.4, 0.6),
                      token("<eos>", 0.6, 0.7)},
                     {{"Hello", 0.0, 0.2}, {"world", 0.3, 0.6}}},
        AssemblyCase{"ASpaceMarksAWordToo",
                     {token("a", 0.0, 0.1), token(" b", 0.2, 0.3), token("c", 0.3, 0.4)},
                     {{"a", 0.0, 0.1}, {"bc", 0.2, 0.4}}},
        AssemblyCase{"ALoneMarkClosesAWordAndTheNextTokenStartsOne",
                     {token("▁a", 0.0, 0.1), token("▁", 0.2, 0.3), token("b", 0.4, 0.5)},
                     {{"a", 0.0, 0.1}, {"b", 0.4, 0.5}}},
        AssemblyCase{"ALoneMarkAtTheEndStretchesNothing",
                     {token("▁a", 0.0, 0.1), token("▁", 0.2, 0.3)},
                     {{"a", 0.0, 0.1}}},
        AssemblyCase{"EmptyTokensAreSkipped",
                     {token("▁a", 0.0, 0.1), token("", 0.5, 0.9), token("b", 0.2, 0.3)},
                     {{"ab", 0.0, 0.3}}},
        AssemblyCase{"AnglesOnlyAtBothEndsAreSpecial",
                     {token("<x", 0.0, 0.1), token("y>", 0.1, 0.2), token("<unk>", 0.2, 0.3)},
                     {{"<xy>", 0.0, 0.2}}},
        AssemblyCase{"NoTokens", {}, {}}),
    [](const testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

}  // namespace
