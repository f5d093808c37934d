#pragma once

#include <functional>

#include <QString>
#include <QVariant>

class QWidget;

namespace quillary::ui {

// What a screen tells the window about its top bar: a title, optionally the
// controls to put there (built by the shell when it draws them), and a
// token the screen changes whenever those controls must be drawn anew.
struct ScreenTopBar {
    QString title;
    std::function<QWidget*()> actions;
    QVariant stateToken = 0;

    static const ScreenTopBar& empty();

    // Titles equal, both with or both without actions, tokens equal: the
    // actions themselves are never compared.
    bool operator==(const ScreenTopBar& other) const;
};

// How values reported by several views combine, in view order: a value
// with a title or actions replaces what was gathered, others leave it.
namespace ScreenTopBarKey {
const ScreenTopBar& defaultValue();
void reduce(ScreenTopBar& value, const ScreenTopBar& nextValue);
}  // namespace ScreenTopBarKey

}  // namespace quillary::ui
