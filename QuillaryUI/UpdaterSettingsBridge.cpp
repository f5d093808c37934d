#include "QuillaryUI/UpdaterSettingsBridge.hpp"

namespace quillary::ui {

UpdaterSettingsBridge& UpdaterSettingsBridge::shared() {
    static UpdaterSettingsBridge* bridge = new UpdaterSettingsBridge();
    return *bridge;
}

}  // namespace quillary::ui
