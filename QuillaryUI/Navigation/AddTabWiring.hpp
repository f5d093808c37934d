#pragma once

#include <optional>
#include <string>

#include "QuillaryUI/Navigation/AddRoute.hpp"
#include "QuillaryUI/Navigation/ShellState.hpp"

namespace quillary::ui {

class AppNotificationCenter;

// The show being reconnected as the Add screen sees it, with the text its
// search starts from.
struct AddReconnectContext {
    std::string slug;
    SourcePlatform platform = SourcePlatform::podcast;
    std::string query;
    bool operator==(const AddReconnectContext&) const = default;
};

// How the Add tab talks to the window: a chosen route goes out as a
// notification carrying the route itself; a pending reconnect comes in as
// a context. Main thread.
namespace AddTabWiring {

void handOff(AppNotificationCenter& center, const AddRoute& route);
// An Instagram show searches for its stored prefill as it is; any other
// show for its slug with each "-" as a blank.
std::optional<AddReconnectContext> reconnectContext(const std::optional<ShellState::ReconnectTarget>& target);
void cancelReconnect(ShellState& state);

}  // namespace AddTabWiring
}  // namespace quillary::ui
