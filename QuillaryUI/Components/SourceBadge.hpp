#pragma once

#include <string_view>

#include <QWidget>

#include "QuillaryUI/Components/SourceKind.hpp"

namespace quillary::ui {

// The small tag that names a show's platform: its symbol and label.
class SourceBadge : public QWidget {
    Q_OBJECT
public:
    explicit SourceBadge(SourceKind source, QWidget* parent = nullptr);
    explicit SourceBadge(std::string_view rawString, QWidget* parent = nullptr);

    SourceKind source() const { return source_; }
    QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SourceKind source_;
};

}  // namespace quillary::ui
