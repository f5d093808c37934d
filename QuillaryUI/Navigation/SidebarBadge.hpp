#pragma once

namespace quillary::ui {

// What a sidebar row shows at its trailing edge. A count of 0 is still a
// count; the row decides to hide it.
struct SidebarBadge {
    enum class Kind { none, count, progress, paused };

    Kind kind = Kind::none;
    int count = 0;
    int done = 0;
    int total = 0;

    bool operator==(const SidebarBadge&) const = default;

    static SidebarBadge none() { return {}; }
    static SidebarBadge counted(int value) { return {Kind::count, value, 0, 0}; }
    static SidebarBadge progressOf(int done, int total) { return {Kind::progress, 0, done, total}; }
    static SidebarBadge pausedBadge() { return {Kind::paused, 0, 0, 0}; }
};

}  // namespace quillary::ui
