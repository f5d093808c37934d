// while_loop and cond against numpy: a loop whose body reads a value from
// outside it, then a branch chosen by the input.
#include <gtest/gtest.h>

#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

TEST(ControlFlowTest, RunsAWhileLoopAndACondition) {
    const testsupport::TempDir folder;
    const auto cases = coremltests::generateCases(folder.path(), "control");
    ASSERT_EQ(cases.size(), 1u);
    coremltests::checkCase(cases.front());
}

}  // namespace
