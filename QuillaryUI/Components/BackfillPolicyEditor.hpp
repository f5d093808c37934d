#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDate>
#include <QWidget>

#include "QuillaryCore/Models/BackfillMode.hpp"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace quillary::ui {

class Stepper;
class TokenLabel;

// How much of a show's back catalogue is queued: every episode, the last N,
// those since a day, or only new ones. Owns no data: the host holds the
// mode, the count and the day ("yyyy-MM-dd", UTC) and hears each change.
class BackfillPolicyEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr std::int64_t minCount = 1;
    static constexpr std::int64_t maxCount = 500;

    BackfillPolicyEditor(BackfillMode mode, std::int64_t n, std::string sinceDate, QWidget* parent = nullptr);

    static QString localizedLabel(BackfillMode mode);
    // The first ten characters read as "yyyy-MM-dd" in UTC, else none.
    static std::optional<QDate> date(const std::string& text);
    static std::string isoString(const QDate& date);

    BackfillMode mode() const { return mode_; }
    std::int64_t n() const { return n_; }
    const std::string& sinceDate() const { return sinceDate_; }
    void setN(std::int64_t n);
    QWidget* countRow() const { return countRow_; }
    QDateEdit* datePicker() const { return datePicker_; }
    QWidget* dateRow() const { return dateRow_; }
    QLineEdit* countField() const { return countField_; }
    QComboBox* modePicker() const { return modePicker_; }

signals:
    void modeChanged(quillary::BackfillMode mode);
    void nChanged(std::int64_t n);
    void sinceDateChanged(const std::string& sinceDate);

private:
    QWidget* makeCountRow();
    QString episodeNounOnly() const;
    void showRowsForMode();
    void applyStyles();

    BackfillMode mode_;
    std::int64_t n_;
    std::string sinceDate_;
    QComboBox* modePicker_;
    QWidget* countRow_ = nullptr;
    QLineEdit* countField_ = nullptr;
    TokenLabel* noun_ = nullptr;
    Stepper* stepper_ = nullptr;
    QDateEdit* datePicker_;
    QWidget* dateRow_ = nullptr;
};

}  // namespace quillary::ui
