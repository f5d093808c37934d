#include "QuillaryUI/Navigation/CommandPaletteHost.hpp"

#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"

namespace quillary::ui::CommandPaletteHost {
namespace {

void post(const char* name, const QVariantMap& userInfo = {}) { AppNotificationCenter::shared().post(name, userInfo); }

}  // namespace

CommandPaletteSheet* makeSheet(CommandPaletteSheet::PresentedBinding isPresented, const LiveDataLoader* liveData) {
    return new CommandPaletteSheet(
        std::move(isPresented), liveData,
        [](const std::string& tab) { post("quillary.navigateToTab", {{"tab", QString::fromStdString(tab)}}); },
        [](const std::string& kind) {
            post("quillary.openAddSource", {{"kind", QString::fromStdString(kind)}, {"source", "palette"}});
        },
        [] { post("quillary.openOneOff"); }, [] { post("quillary.refreshAll"); }, [] { post("quillary.toggleMode"); });
}

}  // namespace quillary::ui::CommandPaletteHost
