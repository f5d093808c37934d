// The chains the executor joins at load: the joined program is checked
// against numpy with the norm group (OperationTests.cpp); here, that the
// joins happen and the near misses stay apart.
#include <algorithm>

#include <gtest/gtest.h>

#include "Platform/CoreML/MIL/MILParser.hpp"
#include "Platform/CoreML/MIL/Program.hpp"
#include "tests/Platform/CoreML/MILCases.hpp"
#include "tests/TestSupport/TempDir.hpp"

namespace {

using namespace platform::coreml;

TEST(StepFusionTest, JoinsProductsWithTheirGeluAndSumsWithTheirNorm) {
    const testsupport::TempDir folder;
    const auto cases = coremltests::generateCases(folder.path(), "norm");
    const auto chains = std::find_if(cases.begin(), cases.end(), [](const auto& c) { return c.filename() == "joined_chains"; });
    ASSERT_NE(chains, cases.end());
    const ParsedProgram parsed =
        parseMILProgram(testsupport::readFile(*chains / "model.mil"), "joined_chains", [](std::string_view) { return true; });
    const Program program(parsed.functions.at("main"), *chains, "joined_chains");
    // 37 operations: four linear layers and two convolutions joined with
    // their gelu (not the linear layer also returned), three sums with
    // their norm (not the norm over axis 1) and one sum with its two
    // products (not the sum of a returned product).
    EXPECT_EQ(program.stepCount(), 37u - 6u - 3u - 2u);
}

}  // namespace
