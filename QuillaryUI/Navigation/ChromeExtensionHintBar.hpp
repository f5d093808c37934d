#pragma once

#include <functional>

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

namespace quillary::ui {

struct Workspace;

// The thin bar under the Add screen with the tip about the browser
// extension, a "Learn more" link to the product website and a close button.
class ChromeExtensionHintBar : public QWidget {
    Q_OBJECT
public:
    ChromeExtensionHintBar(std::function<void()> onDismiss, const Workspace& workspace, QWidget* parent = nullptr);

    // The product website's page about the extension.
    static QUrl learnMoreURL();
    QAbstractButton* learnMoreLink() const { return learnMore_; }
    QAbstractButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QAbstractButton* learnMore_ = nullptr;
    QAbstractButton* close_ = nullptr;
};

}  // namespace quillary::ui
