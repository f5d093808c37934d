#pragma once

namespace quillary::ui {

// The actions a banner (and the low-disk warning) can offer; the main
// window carries them out.
enum class ErrorBannerAction { viewLogs, manageStorage, openTrash, connectInstagramAccount };

}  // namespace quillary::ui
