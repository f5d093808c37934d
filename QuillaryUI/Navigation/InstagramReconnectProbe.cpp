#include "QuillaryUI/Navigation/InstagramReconnectProbe.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Unicode/CaseMapping.hpp"
#include "Platform/XDG/XDGPaths.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Instagram/AccountPool.hpp"
#include "QuillaryCore/Instagram/InstagramCredentialMaterializer.hpp"
#include "QuillaryCore/Instagram/InstagramRateState.hpp"
#include "QuillaryCore/Instagram/InstagramURL.hpp"
#include "QuillaryCore/Instagram/RealReelpullClient.hpp"

namespace quillary::ui {
namespace {

using SystemClock = std::chrono::system_clock;

const char* component = "Reconnect";

InstagramProbeResult skip(const char* message, const std::string& slug, const std::string* account = nullptr) {
    LogContext context{{"slug", slug}};
    if (account != nullptr) context.push_back({"account", *account});
    Log::debug(component, message, context);
    return InstagramProbeResult::indeterminate;
}

// A check that cannot be answered does not hold the probe back.
template <typename Check>
bool holds(Check check) {
    try {
        return check();
    } catch (const std::exception&) {
        return false;
    }
}

const char* verdictName(InstagramProbeResult verdict) {
    switch (verdict) {
    case InstagramProbeResult::exists: return "exists";
    case InstagramProbeResult::gone: return "gone";
    case InstagramProbeResult::indeterminate: return "indeterminate";
    }
    return "indeterminate";
}

// The classification, stopped (and so indeterminate) once the limit passes.
InstagramProbeResult classifyWithin(std::chrono::seconds limit, const std::string& handle,
                                    const ReelpullClient& client) {
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any finished;
    bool done = false;
    bool timedOut = false;
    std::jthread watchdog([&](std::stop_token cancelled) {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, cancelled, limit, [&] { return done; })) {
            if (cancelled.stop_requested()) return;
            timedOut = true;
            stop.request_stop();
        }
    });
    const InstagramProbeResult verdict = InstagramProfileProbe::classify(handle, &client, stop.get_token());
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    return timedOut ? InstagramProbeResult::indeterminate : verdict;
}

}  // namespace

InstagramReconnectProbe::Environment InstagramReconnectProbe::standardEnvironment(KeychainStore& keychain) {
    Environment environment;
    environment.databaseURL = Paths::stateDatabaseURL();
    environment.tools = [] { return BinaryManager(Paths::toolsDir()); };
    environment.keychain = &keychain;
    environment.cookieParent = cookieParentFolder();
    environment.now = [] { return SystemClock::now(); };
    return environment;
}

std::filesystem::path InstagramReconnectProbe::cookieParentFolder() {
    return platform::xdg::cacheHome() / "Quillary" / "cookies";
}

std::optional<std::string> InstagramReconnectProbe::handle(const std::string& prefill) {
    try {
        const InstagramURL link = InstagramURL::parse(prefill);
        if (link.kind != InstagramURL::Kind::profile && link.kind != InstagramURL::Kind::story) return std::nullopt;
        const std::string value = link.value.starts_with('@') ? link.value.substr(1) : link.value;
        return platform::unicode::lowercased(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

InstagramProbeResult InstagramReconnectProbe::run(const std::string& slug, const std::string& prefill,
                                                  const Environment& environment) {
    std::optional<StateStore> store;
    try {
        store.emplace(environment.databaseURL, true);
    } catch (const std::exception&) {
        return skip("IG reconnect probe skipped — state store unavailable", slug);
    }
    std::optional<InstagramAccount> account;
    try {
        account = AccountPool::activePrimary(*store);
    } catch (const std::exception&) {
        account.reset();
    }
    if (!account || account->healthStatus != AccountHealthStatus::ok) {
        return skip("IG reconnect probe skipped — no healthy primary account", slug);
    }
    const std::string& id = account->accountId;
    const SystemClock::time_point now = environment.now ? environment.now() : SystemClock::now();
    if (holds([&] { return InstagramRateState::isChallengePaused(id, *store); }) ||
        holds([&] { return InstagramRateState::isInCooldown(id, now, *store); })) {
        return skip("IG reconnect probe skipped — account rate-paused / in cooldown", slug, &id);
    }
    if (const std::optional<std::int64_t> budget = InstagramAccount::dailyBudget(account->warmupStage)) {
        const bool left = holds([&] { return InstagramRateState::remainingBudget(id, *budget, now, *store) > 0; });
        if (!left) return skip("IG reconnect probe skipped — daily budget exhausted", slug, &id);
    }
    if (!environment.tools || !environment.tools().resolvedPath(ManagedTool::reelpull)) {
        return skip("IG reconnect probe skipped — reelpull not resolvable", slug);
    }
    const std::optional<std::string> profile = handle(prefill);
    if (!profile) return skip("IG reconnect probe skipped — unparseable prefill", slug);
    if (profile->empty()) return InstagramProbeResult::indeterminate;
    std::optional<MaterializedInstagramCreds> creds;
    try {
        if (environment.keychain == nullptr) throw std::runtime_error("No keyring to read the session cookies from.");
        creds.emplace(InstagramCredentialMaterializer::materialize(id, *environment.keychain, *store,
                                                                   environment.cookieParent));
    } catch (const std::exception& error) {
        Log::warn(component, "IG reconnect probe — credential materialization failed",
                  {{"slug", slug}, {"error", LogRedaction::errorLogText(error)}});
        return InstagramProbeResult::indeterminate;
    }
    const RealReelpullClient client(environment.tools(), {}, creds->cookiesPath, creds->browserSpec, creds->userAgent,
                                    "1-1");
    const InstagramProbeResult verdict = classifyWithin(environment.timeLimit, *profile, client);
    try {
        InstagramRateState::spend(id, 1, now, *store);
    } catch (const std::exception&) {
        // An uncounted probe only lets the day's budget run one request over.
    }
    Log::info(component, "Instagram reconnect probe", {{"slug", slug}, {"verdict", verdictName(verdict)}});
    creds->cleanup();
    return verdict;
}

}  // namespace quillary::ui
