#pragma once

#include <QObject>

namespace quillary::ui {

enum class Appearance { light, dark };

// The one appearance of the whole interface. Qt 6.4 offers no colour-scheme
// hint, so the appearance is an application setting: the tokens resolve
// against it, and every widget repaints when it changes.
class AppearanceSetting : public QObject {
    Q_OBJECT
public:
    static AppearanceSetting& shared();
    // Safe from any thread; light until something sets it.
    static Appearance current();

    // Main thread: stores the appearance and repaints every widget.
    void set(Appearance appearance);
    // Takes the desktop's dark preference where it can be read, else light.
    void followDesktop();

signals:
    void changed(quillary::ui::Appearance appearance);

private:
    AppearanceSetting() = default;
};

}  // namespace quillary::ui
