#include "QuillaryUI/Navigation/AddSourceOverlays.hpp"

#include <QVBoxLayout>

#include "QuillaryUI/Components/EmptyStateView.hpp"
#include "QuillaryUI/Components/ModalOverlay.hpp"
#include "QuillaryUI/Components/TextButton.hpp"
#include "QuillaryUI/Localisation/L.hpp"
#include "QuillaryUI/Theme/Zezud.hpp"
#include "QuillaryUI/Theme/ZezudFont.hpp"

namespace quillary::ui {
namespace {

constexpr std::array<AddSourceOverlays::Slot, AddSourceOverlays::slotCount> allSlots{
    AddSourceOverlays::Slot::router,    AddSourceOverlays::Slot::podcast, AddSourceOverlays::Slot::youTube,
    AddSourceOverlays::Slot::instagram, AddSourceOverlays::Slot::oneOff,  AddSourceOverlays::Slot::bulkImport};

}  // namespace

AddSourceOverlays::AddSourceOverlays(AppShellAddSourceSheets& sheets, QWidget* host, std::function<void()> changed)
    : QObject(host), sheets_(sheets), host_(host), changed_(std::move(changed)) {}

bool& AddSourceOverlays::flag(AppShellAddSourceSheets::Flow& flow, Slot slot) {
    switch (slot) {
    case Slot::router: return flow.showAddRouter;
    case Slot::podcast: return flow.showAddPodcast;
    case Slot::youTube: return flow.showAddYouTube;
    case Slot::instagram: return flow.showAddInstagram;
    case Slot::oneOff: return flow.showOneOff;
    case Slot::bulkImport: return flow.showBulkImport;
    }
    return flow.showAddRouter;
}

QString AddSourceOverlays::title(Slot slot) {
    switch (slot) {
    case Slot::router: return L("Add a source");
    case Slot::podcast: return L("Add Podcast");
    case Slot::youTube: return L("Add YouTube Channel");
    case Slot::instagram: return L("Add Instagram");
    case Slot::oneOff: return L("One-off Transcription");
    case Slot::bulkImport: return L("Bulk import");
    }
    return {};
}

bool AddSourceOverlays::hasBackAction(Slot slot) const {
    return overlays_[std::size_t(slot)] && backActions_[std::size_t(slot)];
}

QWidget* AddSourceOverlays::makeOverlay(Slot slot) {
    auto* card = new QWidget;
    card->setFixedSize(520, 320);
    auto* column = new QVBoxLayout(card);
    column->addWidget(new EmptyStateView("plus.circle", title(slot), QString()), 1);
    // The router is where "back" leads; it has no way back of its own.
    const std::function<void()> back = slot == Slot::router ? std::function<void()>() : sheets_.backToRouter();
    backActions_[std::size_t(slot)] = bool(back);
    if (back) {
        auto* button = new TextButton(L("Back"), ZezudFont::system(13, QFont::Medium), Zezud::accent(), card);
        connect(button, &QAbstractButton::clicked, this, [back] { back(); });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    auto* overlay = new ModalOverlay(
        [this, slot] {
            flag(sheets_.flow(), slot) = false;
            if (changed_) changed_();
        },
        card, host_);
    overlay->show();
    return overlay;
}

void AddSourceOverlays::sync() {
    for (Slot slot : allSlots) {
        QPointer<QWidget>& shown = overlays_[std::size_t(slot)];
        const bool wanted = flag(sheets_.flow(), slot);
        if (!wanted && shown) {
            shown->deleteLater();
            shown = nullptr;
        } else if (wanted && !shown) {
            shown = makeOverlay(slot);
        }
    }
    for (Slot slot : allSlots) {
        if (QWidget* shown = overlays_[std::size_t(slot)]) shown->raise();
    }
}

void AddSourceOverlays::resize() {
    for (const QPointer<QWidget>& shown : overlays_) {
        if (shown) shown->setGeometry(host_->rect());
    }
}

}  // namespace quillary::ui
