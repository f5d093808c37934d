#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QuillaryUI/Navigation/ErrorBannerAction.hpp"

namespace quillary::ui {

// What one of the main window's banners says and offers.
struct ErrorBannerContent {
    enum class Style { error, success };
    std::string title;
    std::string detail;
    std::optional<ErrorBannerAction> action;
    std::optional<ErrorBannerAction> secondaryAction;
    Style style = Style::error;

    bool operator==(const ErrorBannerContent&) const = default;
};

// The action a notification names by raw value ("viewLogs",
// "manageStorage", "openTrash", "connectInstagramAccount"); exact case.
std::optional<ErrorBannerAction> errorBannerActionFromRawValue(std::string_view text);

}  // namespace quillary::ui
