#include "tests/TestSupport/Fixtures.hpp"

namespace testsupport {

std::filesystem::path fixturePath(const std::string& relative) {
    return std::filesystem::path(QUILLARY_FIXTURES_DIR) / relative;
}

}  // namespace testsupport
