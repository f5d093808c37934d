#pragma once

#include <array>
#include <functional>

#include <QObject>
#include <QPointer>

#include "QuillaryUI/Navigation/AppShellAddSourceSheets.hpp"

class QWidget;

namespace quillary::ui {

// The add cards over the window: the router and the five add sheets, each
// in its slot, a later slot above an earlier one. A card is made when its
// flag turns on and thrown away when it turns off, so each opening starts
// afresh; a click on a card's backdrop clears that card's flag only. The
// sheets' own contents are not part of this build: each card names its
// sheet and, when it was opened from the router, offers the way back.
class AddSourceOverlays : public QObject {
    Q_OBJECT
public:
    enum class Slot { router, podcast, youTube, instagram, oneOff, bulkImport };
    static constexpr std::size_t slotCount = 6;

    // The cards cover `host`; `changed` runs after a backdrop click.
    AddSourceOverlays(AppShellAddSourceSheets& sheets, QWidget* host, std::function<void()> changed);

    // Makes and drops cards to match the flags, then stacks them in slot order.
    void sync();
    void resize();
    // The card of a slot while it is up.
    QWidget* overlay(Slot slot) const { return overlays_[std::size_t(slot)]; }
    // Whether the card of a slot was given the way back to the router.
    bool hasBackAction(Slot slot) const;

    static bool& flag(AppShellAddSourceSheets::Flow& flow, Slot slot);
    static QString title(Slot slot);

private:
    QWidget* makeOverlay(Slot slot);

    AppShellAddSourceSheets& sheets_;
    QWidget* host_;
    std::function<void()> changed_;
    std::array<QPointer<QWidget>, slotCount> overlays_;
    std::array<bool, slotCount> backActions_{};
};

}  // namespace quillary::ui
