#include "QuillaryUI/Navigation/ErrorBannerContent.hpp"

namespace quillary::ui {

std::optional<ErrorBannerAction> errorBannerActionFromRawValue(std::string_view text) {
    if (text == "viewLogs") return ErrorBannerAction::viewLogs;
    if (text == "manageStorage") return ErrorBannerAction::manageStorage;
    if (text == "openTrash") return ErrorBannerAction::openTrash;
    if (text == "connectInstagramAccount") return ErrorBannerAction::connectInstagramAccount;
    return std::nullopt;
}

}  // namespace quillary::ui
