#include "QuillaryUI/Screens/Add/AddView.hpp"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "QuillaryUI/Components/Hairline.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Navigation/ScreenTopBarPublisher.hpp"
#include "QuillaryUI/Screens/Add/AddFileStaging.hpp"
#include "QuillaryUI/Screens/Add/AddFileStagingPane.hpp"
#include "QuillaryUI/Screens/Add/AddLane.hpp"
#include "QuillaryUI/Screens/Add/AddZone.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"

namespace quillary::ui {
AddView::AddView(Wiring wiring, QWidget* parent)
    : QWidget(parent),
      wiring_(std::move(wiring)),
      staging_(new AddFileStaging(AddFileStaging::libraryImporter(), this)),
      column_(new QVBoxLayout(this)),
      divider_(new Hairline(QColor(Zezud::hair()), 1, 0, this)),
      pane_(new AddFileStagingPane(*staging_, wiring_.liveData, this)) {
    setAccessibleName(L("Add"));
    new ScreenTopBarPublisher([] { return ScreenTopBar{L("Add"), nullptr, 0}; }, this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* zones = new QVBoxLayout();
    zones->setContentsMargins(16, 12, 16, 12);
    zones->setSpacing(12);
    zones->addWidget(macZone());
    column_->addLayout(zones);
    column_->addWidget(divider_);
    column_->addWidget(pane_, 1);
    column_->addStretch(0);
    connect(staging_, &AddFileStaging::changed, this, &AddView::stagingChanged);
    stagingChanged();
}

AddView::~AddView() = default;

QWidget* AddView::macZone() {
    auto* zone = new AddZone("internaldrive", Zezud::ink3(), L("On this computer"),
                             L("Transcribed once, then it lands in your library."), false, this);
    auto* lanes = new QHBoxLayout();
    lanes->setSpacing(8);
    lanes->addWidget(new AddLane("arrow.down.doc", Zezud::accent(), L("Files"),
                                 L("Audio or video from your computer — or a folder of it."), true, [this] { chooseFiles(); },
                                 zone),
                     1, Qt::AlignTop);
    lanes->addWidget(new AddLane("folder.badge.gearshape", Zezud::amber(), L("Folder"),
                                 L("Optionally watch a folder and transcribe what lands in it."), false,
                                 [this] {
                                     if (wiring_.onRoute) wiring_.onRoute({AddRoute::Kind::folderWatch, std::nullopt});
                                 },
                                 zone),
                     1, Qt::AlignTop);
    zone->content()->addLayout(lanes);
    return zone;
}

void AddView::chooseFiles() {
    // Qt's own panel: the same on every desktop, and an assistive tool can read it.
    auto* panel = new QFileDialog(window(), L("Choose Files to Import"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    // The program's working folder means nothing to the user; home does.
    panel->setDirectory(QDir::homePath());
    panel->setNameFilters(AddFileStaging::mediaNameFilters());
    connect(panel, &QFileDialog::filesSelected, this, [this](const QStringList& files) {
        std::vector<std::filesystem::path> urls;
        for (const QString& file : files) urls.emplace_back(file.toStdString());
        staging_->stage(urls);
    });
    panel->open();
}

void AddView::stagingChanged() {
    const bool staged = !staging_->staged().empty();
    divider_->setVisible(staged);
    pane_->setVisible(staged);
    // Without the pane the zones sit at the top.
    column_->setStretch(column_->count() - 1, staged ? 0 : 1);
    if (wiring_.setHasStagedFiles) wiring_.setHasStagedFiles(staged);
}

}  // namespace quillary::ui
