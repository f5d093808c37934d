#include "QuillaryUI/SnapshotError.hpp"

#include <string>

namespace quillary::ui {
namespace {

std::string describe(SnapshotError::Kind kind, bool dark) {
    const std::string appearance = dark ? "dark" : "light";
    if (kind == SnapshotError::Kind::renderFailed) return "ImageRenderer returned nil for " + appearance + " appearance";
    return "PNG encoding failed for " + appearance + " appearance";
}

}  // namespace

SnapshotError::SnapshotError(Kind kind, bool dark) : platform::Error(describe(kind, dark)), kind_(kind), dark_(dark) {}

std::string SnapshotError::logDescription() const {
    return std::string(kind_ == Kind::renderFailed ? "renderFailed" : "encodeFailed") + (dark_ ? "(dark)" : "(light)");
}

}  // namespace quillary::ui
