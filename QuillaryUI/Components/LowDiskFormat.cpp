#include "QuillaryUI/Components/LowDiskFormat.hpp"

#include <QLocale>
#include <QStringList>

#include "QuillaryUI/Localisation/L.hpp"

namespace quillary::ui::LowDiskFormat {
namespace {

QString number(double value, int decimals) {
    QString text = QLocale().toString(value, 'f', decimals);
    const QString point = QLocale().decimalPoint();
    if (decimals > 0) {
        while (text.endsWith('0')) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

std::int64_t reclaimable(const LowDiskWarningController& controller) {
    return controller.estimate() ? controller.estimate()->totalBytes() : 0;
}

// "a, b and c" in the current locale's words.
QString joinedList(const QStringList& items) {
    if (items.size() == 1) return items.front();
    return QLocale().createSeparatedList(items);
}

}  // namespace

QString bytes(std::int64_t amount) {
    const double megabytes = double(amount) / 1e6;
    if (megabytes < 1000) return number(megabytes, megabytes < 10 ? 1 : 0) + " MB";
    const double gigabytes = double(amount) / 1e9;
    return number(gigabytes, gigabytes < 100 ? 1 : 0) + " GB";
}

std::optional<QString> drainBlockerLabel(AutomationSkipReason reason) {
    switch (reason) {
        case AutomationSkipReason::ok: return std::nullopt;
        case AutomationSkipReason::dailyCheckDisabled: return L("the daily check is switched off");
        case AutomationSkipReason::outsideProcessingWindow: return L("it's outside your processing window");
        case AutomationSkipReason::onBattery: return L("your computer is running on battery");
        case AutomationSkipReason::lowPowerMode: return L("power saving is on");
        case AutomationSkipReason::noAutoDownloadShows: return L("no show is set to download automatically");
    }
    return std::nullopt;
}

QString headline(const LowDiskWarningController& controller) {
    return LText("Your computer is running out of disk space — %@ free.", {bytes(controller.freeBytes().value_or(0))});
}

bool offersCleanUp(const LowDiskWarningController& controller) {
    return controller.estimate() && reclaimable(controller) > 0 && controller.cleanupWouldBeEnough();
}

std::optional<QString> shortfall(const LowDiskWarningController& controller) {
    if (offersCleanUp(controller)) return std::nullopt;
    if (controller.estimate() && reclaimable(controller) > 0) {
        return LText("Quillary can only free %@, and that isn't enough — you need about %@ more than that from "
                     "elsewhere on your computer.",
                     {bytes(reclaimable(controller)), bytes(controller.bytesStillShort())});
    }
    return L("Quillary has nothing of its own left to delete — the space has to come from elsewhere on your computer.");
}

QString cleanupOffer(const ReclaimEstimate& estimate) {
    const QString amount = bytes(estimate.totalBytes());
    if (estimate.mediaCount <= 0) return LText("Quillary can free %@ by emptying its internal trash.", {amount});
    const QString count = QLocale().toString(qlonglong(estimate.mediaCount));
    if (estimate.trashCount <= 0) {
        return LText("Quillary can free %@ by deleting %@ already-transcribed media files. Your transcripts stay.",
                     {amount, count});
    }
    return LText("Quillary can free %@ by deleting %@ already-transcribed media files and emptying its internal "
                 "trash. Your transcripts stay.",
                 {amount, count});
}

std::optional<QString> blockerNote(const LowDiskWarningController& controller) {
    QStringList labels;
    for (AutomationSkipReason reason : controller.drainBlockers()) {
        if (auto label = drainBlockerLabel(reason)) labels.push_back(*label);
    }
    if (labels.isEmpty()) return std::nullopt;
    return LText("Even with free space, automatic fetching won't run right now: %@.", {joinedList(labels)});
}

QString stripHeadline(const LowDiskWarningController& controller) {
    return LText("Low disk space — %@ free.", {bytes(controller.freeBytes().value_or(0))});
}

}  // namespace quillary::ui::LowDiskFormat
