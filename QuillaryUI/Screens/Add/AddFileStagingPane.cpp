#include "QuillaryUI/Screens/Add/AddFileStagingPane.hpp"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "QuillaryUI/Components/Hairline.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/SpinnerView.hpp"
#include "QuillaryUI/Components/TokenLabel.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Screens/Add/AddFileStaging.hpp"
#include "QuillaryUI/Screens/Add/StagedFileRow.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr int padding = 12;
constexpr int spacing = 8;

}  // namespace

AddFileStagingPane::AddFileStagingPane(AddFileStaging& staging, LiveDataLoader* liveData, QWidget* parent)
    : QWidget(parent), staging_(staging), liveData_(liveData), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(spacing);
    connect(&staging_, &AddFileStaging::changed, this, &AddFileStagingPane::rebuild);
    rebuild();
}

QString AddFileStagingPane::title() const { return L("%lld files ready", {(long long)staging_.staged().size()}); }

QString AddFileStagingPane::subtitle() const {
    const long long ready = staging_.readyCount();
    const long long unsupported = (long long)staging_.staged().size() - ready;
    const QString readyText = L("%lld ready", {ready});
    return unsupported == 0 ? readyText : readyText + " \u00b7 " + L("%lld unsupported", {unsupported});
}

void AddFileStagingPane::rebuild() {
    // The old content may be the row whose click led here; it goes once the click is over.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    column_->addWidget(header());
    column_->addWidget(list(), 1);
    if (const auto& error = staging_.error()) {
        auto* text = new TokenLabel(*error, ZezudFont::system(11), Zezud::red(), this);
        text->setWordWrap(true);
        column_->addWidget(text);
    }
    column_->addWidget(actions());
}

QWidget* AddFileStagingPane::header() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new TokenLabel(title(), ZezudFont::system(12.5, QFont::Bold), Zezud::ink(), header), 0,
                   Qt::AlignBaseline);
    row->addWidget(new TokenLabel(subtitle(), ZezudFont::system(11), Zezud::ink3(), header), 0, Qt::AlignBaseline);
    row->addStretch(1);
    return header;
}

QWidget* AddFileStagingPane::list() {
    auto* rows = new QWidget();
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const IngestCandidate& candidate : staging_.staged()) {
        column->addWidget(new StagedFileRow(candidate, staging_.selectedIDs().contains(candidate.id()),
                                            [this, candidate] { staging_.toggle(candidate); }, rows));
        column->addWidget(new Hairline(QColor(Zezud::hairSoft()), 0.5, 0, rows));
    }
    column->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll->setWidget(rows);
    return scroll;
}

QWidget* AddFileStagingPane::actions() {
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(new SecondaryButton(L("Clear"), std::nullopt, [this] { staging_.clear(); }, actions));
    row->addStretch(1);
    if (staging_.isImporting()) row->addWidget(new SpinnerView(actions));
    auto* transcribe = new PrimaryButton(L("Transcribe %lld", {(long long)staging_.selectedReadyCount()}), std::nullopt,
                                         [this] { staging_.transcribe(liveData_); }, actions);
    transcribe->setEnabled(staging_.selectedReadyCount() > 0 && !staging_.isImporting());
    row->addWidget(transcribe);
    return actions;
}

}  // namespace quillary::ui
