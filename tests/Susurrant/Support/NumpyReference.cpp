#include "tests/Susurrant/Support/NumpyReference.hpp"

#include <cstdio>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace susurrant::testing {

std::vector<double> numpyValues(const std::string& script) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "reference.py", "import numpy as np\n" + script + "\n");
    std::string command = fmt::format("/usr/bin/python3 '{}'", (dir / "reference.py").string());
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << command;
    if (!pipe) return {};
    std::string output;
    char buffer[4096];
    while (std::size_t read = std::fread(buffer, 1, sizeof(buffer), pipe)) output.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << "the numpy reference failed: " << script;
    std::istringstream stream(output);
    std::vector<double> values;
    for (double value; stream >> value;) values.push_back(value);
    return values;
}

std::string numpyArray(const std::vector<float>& values) {
    std::string text = "np.array([";
    for (float value : values) text += fmt::format("float('{}'),", value);
    return text + "], dtype=np.float32)";
}

}  // namespace susurrant::testing
