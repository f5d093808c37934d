#include "QuillaryUI/Navigation/ShellReactions.hpp"

#include <algorithm>

#include "QuillaryCore/Automation/AutoDownloadStore.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Notifications/SystemNotificationPolicy.hpp"
#include "QuillaryCore/State/Watchlist.hpp"
#include "QuillaryUI/Navigation/AppModeController.hpp"

namespace quillary::ui::ShellReactions {
namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

}  // namespace

std::optional<bool> forwardToSystem(const std::string& kindKey, const Settings& settings,
                                    const std::optional<std::string>& mediaType,
                                    std::chrono::system_clock::time_point now) {
    const std::optional<NotifKindKey> kind = notifKindFromRawValue(kindKey);
    if (!kind) {
        Log::warn("SystemNotif", "AppShell: unknown NotifKindKey — skipping system forward", {{"key", kindKey}});
        return std::nullopt;
    }
    SystemNotificationPolicy::ForwardingSettings forwarding;
    forwarding.overrides = settings.forwardToSystem;
    forwarding.notifyOnSuccess = settings.notifyOnSuccess;
    forwarding.notifyMediaTypes = settings.notifyMediaTypes;
    forwarding.quietHoursEnabled = settings.notifyQuietHoursEnabled;
    forwarding.quietStart = settings.notifyQuietHoursStart;
    forwarding.quietEnd = settings.notifyQuietHoursEnd;
    const bool forward = SystemNotificationPolicy::shouldForwardToSystem(*kind, forwarding, mediaType, now);
    Log::debug("SystemNotif", "AppShell: system-notification forward decision",
               {{"kind", kindKey}, {"forward", forward ? "true" : "false"}});
    return forward;
}

void applyPowerChange(QueueAction action, PowerState state, const std::string& batteryModeBehavior,
                      AppModeController& appMode) {
    Log::info("Power", "PowerCoordinator: queue action on power change",
              {{"action", caseName(action)}, {"state", rawValue(state)}});
    if (state == PowerState::mains) {
        appMode.exitBatterySaver();
    } else if (batteryModeBehavior == "to_background") {
        appMode.enterBatterySaver();
    }
}

BatteryPolicy batteryPolicy(const Settings& settings) {
    return batteryPolicyFromRawValue(settings.batteryPolicy).value_or(defaultBatteryPolicy);
}

void applyMemoryPressure(MemoryPressureLevel level) {
    Log::info("Memory", "MemoryPressureCoordinator: queue action on memory pressure", {{"level", caseName(level)}});
}

std::vector<std::string> autoDownloadDrainSlugs(const std::filesystem::path& watchlistURL,
                                                const AutoDownloadStore& autoDownload) {
    std::vector<std::string> followed;
    try {
        for (const Show& show : Watchlist::load(watchlistURL).shows) followed.push_back(show.slug);
    } catch (const std::exception&) {
        followed.clear();  // an unreadable file counts as no shows
    }
    std::vector<std::string> slugs = autoDownload.enabledSlugs(followed);
    if (slugs.empty()) {
        Log::info("QuillaryPro", "QuillaryPro: no auto-download shows — skipping queue drain");
        return slugs;
    }
    Log::info("QuillaryPro", "QuillaryPro: " + std::to_string(slugs.size()) + " auto-download show(s) — draining queue",
              {{"shows", joined(slugs)}});
    return slugs;
}

std::string reconnectPrefillFromSlug(const std::string& slug) {
    std::string text = slug;
    std::replace(text.begin(), text.end(), '-', ' ');
    std::replace(text.begin(), text.end(), '_', ' ');
    return trimmed(text);
}

std::optional<std::string> probeHandle(const std::string& prefill) {
    const std::string text = trimmed(prefill);
    try {
        const InstagramURL link = InstagramURL::parse(text);
        if (link.kind == InstagramURL::Kind::profile && InstagramURL::isHandle(link.value)) return link.value;
        return std::nullopt;
    } catch (const InstagramURLError&) {
        // No link: the text may still be a bare handle, read below.
    }
    const std::string handle = text.rfind('@', 0) == 0 ? text.substr(1) : text;
    if (InstagramURL::isHandle(handle)) return handle;
    return std::nullopt;
}

}  // namespace quillary::ui::ShellReactions
