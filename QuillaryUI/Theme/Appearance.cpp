#include "QuillaryUI/Theme/Appearance.hpp"

#include <atomic>

#include <QApplication>
#include <QWidget>

#include "QuillaryUI/Theme/DesktopColorScheme.hpp"

namespace quillary::ui {
namespace {
std::atomic<Appearance> currentAppearance{Appearance::light};
}

AppearanceSetting& AppearanceSetting::shared() {
    static AppearanceSetting* setting = new AppearanceSetting();
    return *setting;
}

Appearance AppearanceSetting::current() { return currentAppearance.load(); }

void AppearanceSetting::set(Appearance appearance) {
    if (currentAppearance.exchange(appearance) == appearance) return;
    emit changed(appearance);
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

void AppearanceSetting::followDesktop() {
    set(DesktopColorScheme::prefersDark() ? Appearance::dark : Appearance::light);
}

}  // namespace quillary::ui
