#pragma once

#include <string_view>

#include <QWidget>

#include "QuillaryUI/Components/EpisodeStatusUI.hpp"

namespace quillary::ui {

// An episode's state as a small capsule: a coloured dot and a short label.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    explicit StatusPill(EpisodeStatusUI status, QWidget* parent = nullptr);
    // The stored status text; unknown texts show as pending.
    explicit StatusPill(std::string_view rawString, QWidget* parent = nullptr);

    EpisodeStatusUI status() const { return status_; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EpisodeStatusUI status_;
};

}  // namespace quillary::ui
