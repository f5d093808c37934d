// Every operation against numpy: mil_cases.py writes a program per group with
// its inputs and the outputs numpy computes for them.
#include <gtest/gtest.h>

#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

class OperationTest : public testing::TestWithParam<const char*> {};

TEST_P(OperationTest, MatchesNumpy) {
    const testsupport::TempDir folder;
    const auto cases = coremltests::generateCases(folder.path(), GetParam());
    ASSERT_FALSE(cases.empty());
    for (const auto& caseFolder : cases) coremltests::checkCase(caseFolder);
}

INSTANTIATE_TEST_SUITE_P(Groups, OperationTest,
                         testing::Values("binary", "unary", "cast", "layout", "slice", "transform", "norm", "linear", "conv",
                                         "weights", "reduce", "pool", "resize", "gather", "sequence", "lstm", "attention",
                                         "constexpr", "lists", "sampling"));

}  // namespace
