#pragma once

#include <string>

#include "Platform/Errors/Error.hpp"

namespace quillary::ui {

// A snapshot that produced no picture, or no PNG, for one appearance.
class SnapshotError : public platform::Error {
public:
    enum class Kind { renderFailed, encodeFailed };

    SnapshotError(Kind kind, bool dark);
    Kind kind() const { return kind_; }
    bool dark() const { return dark_; }
    std::string logDescription() const override;

private:
    Kind kind_;
    bool dark_;
};

}  // namespace quillary::ui
