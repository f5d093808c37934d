#include "QuillaryUI/Components/BackfillPolicyEditor.hpp"

#include <algorithm>

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "QuillaryUI/Components/Stepper.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr BackfillMode allModes[] = {BackfillMode::all, BackfillMode::lastN, BackfillMode::sinceDate,
                                     BackfillMode::onlyNew};

}  // namespace

BackfillPolicyEditor::BackfillPolicyEditor(BackfillMode mode, std::int64_t n, std::string sinceDate, QWidget* parent)
    : QWidget(parent),
      mode_(mode),
      n_(n),
      sinceDate_(std::move(sinceDate)),
      modePicker_(new QComboBox(this)),
      datePicker_(new QDateEdit(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (BackfillMode each : allModes) modePicker_->addItem(localizedLabel(each), int(each));
    modePicker_->setCurrentIndex(int(mode_));
    modePicker_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    modePicker_->setFont(ZezudFont::system(12.5));
    stack->addWidget(modePicker_);
    countRow_ = makeCountRow();
    stack->addWidget(countRow_);
    datePicker_->setCalendarPopup(true);
    datePicker_->setFont(ZezudFont::system(12.5));
    datePicker_->setDisplayFormat("yyyy-MM-dd");
    // An empty or unreadable day shows today and is not written back.
    datePicker_->setDate(date(sinceDate_).value_or(QDate::currentDate()));
    dateRow_ = new QWidget(this);
    auto* dateLayout = new QHBoxLayout(dateRow_);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    dateLayout->setSpacing(6);
    dateLayout->addWidget(new TokenLabel(L("Since"), ZezudFont::system(12.5), Zezud::ink(), dateRow_));
    dateLayout->addWidget(datePicker_);
    dateLayout->addStretch(1);
    stack->addWidget(dateRow_);
    connect(modePicker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        mode_ = allModes[index];
        showRowsForMode();
        emit modeChanged(mode_);
    });
    connect(datePicker_, &QDateEdit::userDateChanged, this, [this](QDate picked) {
        sinceDate_ = isoString(picked);
        emit sinceDateChanged(sinceDate_);
    });
    applyStyles();
    connect(&AppearanceSetting::shared(), &AppearanceSetting::changed, this, [this] { applyStyles(); });
    showRowsForMode();
}

void BackfillPolicyEditor::applyStyles() {
    const auto hex = [](const DynamicColor& token) { return QColor(token).name(QColor::HexArgb); };
    countField_->setStyleSheet(
        QString("QLineEdit { background: %1; border: 0.5px solid %2; border-radius: 6px; padding: 3px 0; color: %3; }")
            .arg(hex(Zezud::paneFillStrong()), hex(Zezud::hair()), hex(Zezud::ink())));
    modePicker_->setStyleSheet(
        QString("QComboBox { background: %1; border: 0.5px solid %2; border-radius: 6px; padding: 3px 8px; color: %3; }"
                "QComboBox::drop-down { border: none; }")
            .arg(hex(Zezud::controlFill()), hex(Zezud::hair()), hex(Zezud::ink())));
}

QWidget* BackfillPolicyEditor::makeCountRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new TokenLabel(L("Last"), ZezudFont::system(12.5), Zezud::ink(), row));
    countField_ = new QLineEdit(QString::number(n_), row);
    countField_->setFixedWidth(42);
    countField_->setAlignment(Qt::AlignCenter);
    countField_->setFont(ZezudFont::monospacedDigits(12.5, QFont::DemiBold));
    countField_->setPlaceholderText("10");
    layout->addWidget(countField_);
    noun_ = new TokenLabel(episodeNounOnly(), ZezudFont::system(12.5), Zezud::ink(), row);
    layout->addWidget(noun_);
    stepper_ = new Stepper(n_, minCount, maxCount, 1, row);
    layout->addWidget(stepper_);
    layout->addStretch(1);
    connect(countField_, &QLineEdit::editingFinished, this, [this] {
        bool read = false;
        const qlonglong typed = countField_->text().toLongLong(&read);
        if (read) setN(typed);
        countField_->setText(QString::number(n_));
    });
    connect(stepper_, &Stepper::valueChanged, this, [this](std::int64_t stepped) {
        if (stepped != n_) setN(stepped);
    });
    return row;
}

void BackfillPolicyEditor::setN(std::int64_t n) {
    // Held to the limits on change only: a host's initial 0 stays until then.
    n_ = std::clamp(n, minCount, maxCount);
    countField_->setText(QString::number(n_));
    noun_->setText(episodeNounOnly());
    if (stepper_->value() != n_) stepper_->setValue(n_);
    emit nChanged(n_);
}

void BackfillPolicyEditor::showRowsForMode() {
    countRow_->setVisible(mode_ == BackfillMode::lastN);
    dateRow_->setVisible(mode_ == BackfillMode::sinceDate);
}

QString BackfillPolicyEditor::localizedLabel(BackfillMode mode) {
    switch (mode) {
    case BackfillMode::all: return L("All episodes");
    case BackfillMode::lastN: return L("Last N");
    case BackfillMode::sinceDate: return L("Since date");
    case BackfillMode::onlyNew: break;
    }
    return L("Only new from now");
}

QString BackfillPolicyEditor::episodeNounOnly() const {
    const QString counted = L("%lld episodes", {n_});
    const qsizetype blank = counted.indexOf(' ');
    return blank < 0 ? counted : counted.mid(blank + 1);
}

std::optional<QDate> BackfillPolicyEditor::date(const std::string& text) {
    if (text.size() < 10) return std::nullopt;
    const QDate day = QDate::fromString(QString::fromStdString(text.substr(0, 10)), "yyyy-MM-dd");
    if (!day.isValid()) return std::nullopt;
    return day;
}

std::string BackfillPolicyEditor::isoString(const QDate& date) { return date.toString("yyyy-MM-dd").toStdString(); }

}  // namespace quillary::ui
