#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "QuillaryCore/Models/AutomationStatus.hpp"
#include "QuillaryUI/Components/LowDiskWarningController.hpp"

// The sentences of the low-disk warning, each one localisable text, and the
// byte amounts in them.
namespace quillary::ui::LowDiskFormat {

// Decimal units, megabytes and gigabytes only ("0.5 MB", "740 MB", "3.2 GB").
QString bytes(std::int64_t amount);

// None for `ok`.
std::optional<QString> drainBlockerLabel(AutomationSkipReason reason);

QString headline(const LowDiskWarningController& controller);
// None when a clean-up would be enough.
std::optional<QString> shortfall(const LowDiskWarningController& controller);
// Only with an estimate.
QString cleanupOffer(const ReclaimEstimate& estimate);
std::optional<QString> blockerNote(const LowDiskWarningController& controller);
QString stripHeadline(const LowDiskWarningController& controller);
// An estimate with something to free that would be enough: the clean-up button shows.
bool offersCleanUp(const LowDiskWarningController& controller);

}  // namespace quillary::ui::LowDiskFormat
