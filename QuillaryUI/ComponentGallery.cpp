#include "QuillaryUI/ComponentGallery.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "QuillaryUI/Components/AppLogoView.hpp"
#include "QuillaryUI/Components/BackfillPolicyEditor.hpp"
#include "QuillaryUI/Components/EmptyStateView.hpp"
#include "QuillaryUI/Components/ExportSplitButton.hpp"
#include "QuillaryUI/Components/HelpBubble.hpp"
#include "QuillaryUI/Components/LoadingLibraryView.hpp"
#include "QuillaryUI/Components/PrimaryButton.hpp"
#include "QuillaryUI/Components/SFLabel.hpp"
#include "QuillaryUI/Components/SecondaryButton.hpp"
#include "QuillaryUI/Components/SheetChrome.hpp"
#include "QuillaryUI/Components/SourceBadge.hpp"
#include "QuillaryUI/Components/StatsBand.hpp"
#include "QuillaryUI/Components/StatusPill.hpp"
#include "QuillaryUI/Components/UndoToastView.hpp"
#include "QuillaryUI/Components/ZezudFieldStatic.hpp"
#include "QuillaryUI/Components/ZezudSegmentedStatic.hpp"
#include "QuillaryUI/Components/ZezudToggle.hpp"
#include "QuillaryUI/Components/ZezudToggleStatic.hpp"
#include "QuillaryUI/Screens/Settings/EditableNumberField.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
namespace {

QHBoxLayout* row(QVBoxLayout* column, int spacing = 10) {
    auto* line = new QHBoxLayout();
    line->setSpacing(spacing);
    column->addLayout(line);
    return line;
}

}  // namespace

ComponentGallery::ComponentGallery(QWidget* parent) : QWidget(parent) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(32, 28, 32, 28);
    columns->setSpacing(32);
    columns->addWidget(makeControlsColumn(), 5);
    columns->addWidget(makeLabelsColumn(), 4);
    columns->addWidget(makeSheetColumn(), 5);
}

QWidget* ComponentGallery::makeControlsColumn() {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SFLabel("Buttons", holder));
    QHBoxLayout* buttons = row(column);
    buttons->addWidget(new PrimaryButton("Add Show", "plus", {}, holder));
    buttons->addWidget(new SecondaryButton("Cancel", std::nullopt, {}, holder));
    auto* disabled = new PrimaryButton("Disabled", std::nullopt, {}, holder);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    column->addWidget(new SFLabel("Fields", holder));
    column->addWidget(new ZezudFieldStatic("Paste a feed or channel link", "", holder));
    column->addWidget(new ZezudFieldStatic("Search", "https://feeds.example.org/weekly.xml", holder));
    column->addWidget(new SFLabel("Segmented", holder));
    QHBoxLayout* segments = row(column);
    segments->addWidget(new ZezudSegmentedStatic({"All", "Podcasts", "Video", "Instagram"}, "Podcasts", holder));
    segments->addStretch(1);
    column->addWidget(new SFLabel("Switches", holder));
    QHBoxLayout* toggles = row(column, 14);
    toggles->addWidget(new ZezudToggleStatic(true, QString("On"), holder));
    toggles->addWidget(new ZezudToggleStatic(false, QString("Off"), holder));
    auto* dimmed = new ZezudToggle(true, QString("Disabled"), holder);
    dimmed->setEnabled(false);
    toggles->addWidget(dimmed);
    toggles->addStretch(1);
    column->addWidget(new SFLabel("Export", holder));
    QHBoxLayout* exports = row(column);
    exports->addWidget(new ExportSplitButton("txt", {"txt", "md", "srt"}, "Copy", "doc.on.doc", false, {}, holder));
    exports->addWidget(new ExportSplitButton("srt", {"txt", "md", "srt"}, "Save", "arrow.down.doc", true, {}, holder));
    exports->addStretch(1);
    column->addWidget(new SFLabel("Number field and back catalogue", holder));
    QHBoxLayout* numbers = row(column);
    numbers->addWidget(new EditableNumberField(
        30, 1, 365, 1, 64, [](std::int64_t days) { return QString("%1 days").arg(days); }, holder));
    numbers->addStretch(1);
    column->addWidget(new BackfillPolicyEditor(BackfillMode::lastN, 10, "", holder));
    column->addStretch(1);
    return holder;
}

QWidget* ComponentGallery::makeLabelsColumn() {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new SFLabel("Status pills", holder));
    const char* statuses[] = {"done",   "transcribing", "downloading", "queued",  "pending", "downloaded",
                              "failed", "deferred",     "skipped",     "paused",  "stale",   "deleted"};
    for (int start = 0; start < 12; start += 3) {
        QHBoxLayout* pills = row(column, 6);
        for (int i = start; i < start + 3; ++i) pills->addWidget(new StatusPill(std::string_view(statuses[i]), holder));
        pills->addStretch(1);
    }
    column->addWidget(new SFLabel("Source badges", holder));
    QHBoxLayout* badges = row(column, 6);
    for (SourceKind kind : {SourceKind::podcast, SourceKind::youtube, SourceKind::instagram, SourceKind::other})
        badges->addWidget(new SourceBadge(kind, holder));
    badges->addStretch(1);
    column->addWidget(new SFLabel("Stats band", holder));
    column->addWidget(new StatsBand({{"128", "Episodes"}, {"96", "Transcribed"}, {"32", "Pending"}},
                                    StatsBand::Style::large, holder));
    column->addWidget(new SFLabel("Logo", holder));
    QHBoxLayout* logos = row(column, 16);
    logos->addWidget(new AppLogoView(56, AppLogoView::Style::mark, std::nullopt, BrandAsset::shipped(), holder));
    logos->addWidget(new AppLogoView(56, AppLogoView::Style::square, std::nullopt, BrandAsset{}, holder));
    logos->addStretch(1);
    column->addWidget(new SFLabel("Hover help and undo", holder));
    column->addWidget(new HelpBubble("Checks every followed show for new episodes once an hour.", holder), 0,
                      Qt::AlignLeft);
    column->addWidget(new UndoToastView({1, "Moved 3 episodes to the Trash"}, 6, {}, holder), 0, Qt::AlignLeft);
    column->addStretch(1);
    return holder;
}

QWidget* ComponentGallery::makeSheetColumn() {
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* body = new QWidget(holder);
    auto* fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);
    fields->addWidget(new SFLabel("Feed address", body));
    fields->addWidget(new ZezudFieldStatic("https://", "", body));
    auto* sheet = new SheetChrome({"Add Podcast", "Cancel", "Follow", "plus", false, 380, false, [] {}, {}, {}}, body,
                                  holder);
    column->addWidget(sheet, 0, Qt::AlignLeft);
    auto* empty = new EmptyStateView("tray", "Nothing in the queue",
                                     "Episodes you queue show up here while they download and transcribe.",
                                     EmptyStateView::CallToAction{"Add Show", {}}, false, holder);
    empty->setFixedHeight(230);
    column->addWidget(empty);
    auto* loading = new LoadingLibraryView(0.4, 120, 300, holder);
    loading->setFixedHeight(90);
    column->addWidget(loading);
    column->addStretch(1);
    return holder;
}

void ComponentGallery::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(Zezud::windowBG()));
}

}  // namespace quillary::ui
