#include "QuillaryUI/Navigation/AddTabWiring.hpp"

#include <algorithm>

#include "QuillaryUI/Notifications/AppNotificationCenter.hpp"
#include "QuillaryUI/Notifications/AppNotificationPayload.hpp"

namespace quillary::ui::AddTabWiring {

void handOff(AppNotificationCenter& center, const AddRoute& route) {
    center.post(addRouteNotification, {{"route", AppNotificationPayload::carry(route)}});
}

std::optional<AddReconnectContext> reconnectContext(const std::optional<ShellState::ReconnectTarget>& target) {
    if (!target) return std::nullopt;
    AddReconnectContext context{target->slug, target->platform, target->prefill};
    if (target->platform != SourcePlatform::instagram) {
        context.query = target->slug;
        std::replace(context.query.begin(), context.query.end(), '-', ' ');
    }
    return context;
}

void cancelReconnect(ShellState& state) { state.reconnectTarget.reset(); }

}  // namespace quillary::ui::AddTabWiring
