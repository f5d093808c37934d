#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

class QMenu;

namespace quillary::ui {

// A compact two-part export control: the left part runs the action with
// the selected format, the right part is a menu that changes the format.
// The format belongs to the screen: `setFormat` writes it in, the menu
// reports a choice through `formatChanged` and calls nothing else.
class ExportSplitButton : public QWidget {
    Q_OBJECT
public:
    ExportSplitButton(QString format, std::vector<QString> formats, const QString& actionLabel, std::string systemImage,
                      bool compact, std::function<void(const QString&)> onExport, QWidget* parent = nullptr);

    const QString& format() const { return format_; }
    void setFormat(const QString& format);
    // Runs the action part, as a click does.
    void triggerExport();
    // The menu as it would open now: one entry per format, upper-cased, the
    // current one checked.
    QMenu* buildMenu();
    QSize sizeHint() const override;

signals:
    void formatChanged(const QString& format);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double actionWidth() const;
    double menuWidth() const;

    QString format_;
    std::vector<QString> formats_;
    QString actionLabel_;
    std::string systemImage_;
    bool compact_;
    std::function<void(const QString&)> onExport_;
    QMenu* menu_ = nullptr;
};

}  // namespace quillary::ui
