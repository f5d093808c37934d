#include "QuillaryUI/Navigation/ScreenTopBar.hpp"

namespace quillary::ui {

const ScreenTopBar& ScreenTopBar::empty() {
    static const ScreenTopBar bar{QString(), nullptr, 0};
    return bar;
}

bool ScreenTopBar::operator==(const ScreenTopBar& other) const {
    return title == other.title && bool(actions) == bool(other.actions) && stateToken == other.stateToken;
}

namespace ScreenTopBarKey {

const ScreenTopBar& defaultValue() { return ScreenTopBar::empty(); }

void reduce(ScreenTopBar& value, const ScreenTopBar& nextValue) {
    if (nextValue.actions || !nextValue.title.isEmpty()) value = nextValue;
}

}  // namespace ScreenTopBarKey
}  // namespace quillary::ui
