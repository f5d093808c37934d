#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QScrollArea>
#include <QVariantAnimation>

namespace quillary::ui {

// What a pane shows instead of an empty list: a symbol, a title, a message
// and an optional call to action; when animated, the symbol pulses slowly
// in the accent colour. Texts are shown as given.
class EmptyStateView : public QScrollArea {
    Q_OBJECT
public:
    struct CallToAction {
        QString label;
        std::function<void()> action;
    };

    EmptyStateView(std::string icon, const QString& title, const QString& message,
                   std::optional<CallToAction> cta = std::nullopt, bool animated = false, QWidget* parent = nullptr);

    bool hasCallToAction() const { return hasCallToAction_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    bool hasCallToAction_;
    bool animated_;
    QVariantAnimation pulse_;
};

}  // namespace quillary::ui
