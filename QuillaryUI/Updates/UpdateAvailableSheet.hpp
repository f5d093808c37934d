#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QAbstractButton;

namespace quillary::ui {

// The popup's card for a newer version: the version, what it brings, and
// the three answers. It keeps no state; its owner decides what an answer
// does. Return takes "Install now".
class UpdateAvailableSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 460;
    static constexpr double cornerRadius = 16;

    UpdateAvailableSheet(std::string version, std::vector<std::string> highlights, std::function<void()> onInstallNow,
                         std::function<void()> onRemindLater, std::function<void()> onSkip, QWidget* parent = nullptr);

    const std::string& version() const { return version_; }
    const std::vector<std::string>& highlights() const { return highlights_; }
    QAbstractButton* installButton() const { return install_; }
    QAbstractButton* remindLaterButton() const { return remindLater_; }
    QAbstractButton* skipButton() const { return skip_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeHighlights();
    QWidget* makeButtons(std::function<void()> onInstallNow, std::function<void()> onRemindLater,
                         std::function<void()> onSkip);

    std::string version_;
    std::vector<std::string> highlights_;
    QWidget* header_ = nullptr;
    QWidget* highlightList_ = nullptr;
    QAbstractButton* install_ = nullptr;
    QAbstractButton* remindLater_ = nullptr;
    QAbstractButton* skip_ = nullptr;
};

}  // namespace quillary::ui
