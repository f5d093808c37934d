#include "QuillaryCore/Integrations/IntegrationSender.hpp"

#include <system_error>

#include "Platform/Files/ContainedPath.hpp"
#include "Platform/Files/FileError.hpp"
#include "Platform/Files/FileIO.hpp"
#include "Platform/Http/CurlTransport.hpp"
#include "Platform/Unicode/UTF8.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Diagnostics/LogRedaction.hpp"
#include "QuillaryCore/Foundation/Paths.hpp"
#include "QuillaryCore/Integrations/EpisodeSendLocks.hpp"
#include "QuillaryCore/Integrations/IntegrationSendError.hpp"
#include "QuillaryCore/Integrations/NotionClient.hpp"
#include "QuillaryCore/Knowledge/KnowledgeHub.hpp"

namespace quillary {
namespace {

namespace fs = std::filesystem;

constexpr const char* notionName = "notion";

LogContext withGuid(const std::string& guid, LogContext more = {}) {
    LogContext context{{"guid", guid}, {"target", notionName}};
    context.insert(context.end(), more.begin(), more.end());
    return context;
}

std::optional<std::string> presentText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

// Only a transcript the pipeline filed: a regular Markdown file inside the
// output root or a knowledge-hub root, links and ".." resolved, so that a
// path in the library database cannot upload any other file.
fs::path transcriptFile(const std::string& storedPath, const Settings& settings) {
    std::error_code error;
    const fs::path file = fs::weakly_canonical(storedPath, error);
    if (error) throw IntegrationSendError::transcriptUnreadable(storedPath + ": " + error.message());
    std::vector<fs::path> roots{Paths::expandingTilde(settings.outputRoot)};
    const std::vector<fs::path> hubRoots = KnowledgeHub::exportRoots(settings.exportRoot, settings.obsidianVaultPath,
                                                                     settings.obsidianVaultName, settings.knowledgeHubRoot);
    roots.insert(roots.end(), hubRoots.begin(), hubRoots.end());
    bool inside = false;
    for (const fs::path& root : roots) inside = inside || platform::files::liesInside(file, root);
    if (!inside || file.extension() != ".md" || !fs::is_regular_file(file, error)) {
        throw IntegrationSendError::transcriptUnreadable(
            storedPath + " is not a Markdown transcript in the output folder or a knowledge-hub folder");
    }
    return file;
}

std::string readTranscript(const std::string& storedPath, const Settings& settings) {
    const fs::path file = transcriptFile(storedPath, settings);
    std::string text;
    try {
        text = platform::files::readFile(file);
    } catch (const platform::files::FileError& error) {
        throw IntegrationSendError::transcriptUnreadable(error.what());
    }
    if (!platform::unicode::isValidUTF8(text)) {
        throw IntegrationSendError::transcriptUnreadable(storedPath + " is not UTF-8 text");
    }
    return text;
}

// The header lines, then the whole file, front matter included.
std::vector<std::string> pageTexts(const Episode& episode, const std::string& transcript) {
    std::vector<std::string> texts{"Source: " + episode.mp3Url, "Show: " + episode.showSlug,
                                   "Published: " + episode.pubDate};
    if (episode.transcriptOrigin && !episode.transcriptOrigin->empty()) {
        texts.push_back("Engine: " + *episode.transcriptOrigin);
    }
    if (episode.detectedLanguage && !episode.detectedLanguage->empty()) {
        texts.push_back("Language: " + *episode.detectedLanguage);
    }
    texts.push_back(transcript);
    return texts;
}

// True when the newest row says the episode is delivered; a failed read
// lets the push go ahead.
bool alreadyDelivered(const std::string& guid, StateStore& store) {
    std::optional<IntegrationDelivery> last;
    try {
        last = store.deliveries().lastDelivery(notionName, guid);
    } catch (const std::exception& error) {
        Log::error(IntegrationSender::logComponent,
                   "Integration: delivery bookkeeping failed (dedupe check) — proceeding",
                   withGuid(guid, {{"error", LogRedaction::errorLogText(error)}}));
        return false;
    }
    if (!last || last->status != "ok") return false;
    Log::info(IntegrationSender::logComponent, "Integration push skipped — already delivered",
              withGuid(guid, {{"externalRef", last->externalRef.value_or("")}}));
    return true;
}

DeliveryOutcome failed(const std::string& guid, StateStore& store, const Settings& settings,
                       const std::exception& failure) {
    const std::string text = failure.what();
    try {
        store.deliveries().recordDelivery(notionName, guid, presentText(settings.notionDatabaseId), "error",
                                          std::nullopt, text);
    } catch (const std::exception& bookkeeping) {
        Log::error(IntegrationSender::logComponent, "Integration: delivery bookkeeping failed (recording error marker)",
                   withGuid(guid, {{"bookkeepingError", LogRedaction::errorLogText(bookkeeping)}}));
    }
    Log::error(IntegrationSender::logComponent, "Integration push failed",
               withGuid(guid, {{"error", LogRedaction::errorLogText(failure)}}));
    return {false, text};
}

}  // namespace

IntegrationSender::IntegrationSender(NotionFactory notionFactory) : notionFactory_(std::move(notionFactory)) {}

IntegrationSender::NotionFactory IntegrationSender::standardNotionFactory() {
    return [](const std::string& token) -> std::shared_ptr<NotionPageCreating> {
        static const auto transport = std::make_shared<platform::http::CurlTransport>();
        return std::make_shared<NotionClient>(token, transport);
    };
}

DeliveryOutcome IntegrationSender::send(const std::string& episodeGuid, IntegrationTarget /*to*/, StateStore& store,
                                        NotionTokenProviding& secrets, const Settings& settings) const {
    Log::info(logComponent, "Integration push starting", withGuid(episodeGuid));
    // From the dedupe check to the delivery row, so overlapping sends of one
    // episode make one page.
    EpisodeSendLocks::Held held(EpisodeSendLocks::shared(), episodeGuid);
    if (alreadyDelivered(episodeGuid, store)) return {true, "Already delivered (skipped)"};
    try {
        return push(episodeGuid, store, secrets, settings);
    } catch (const std::exception& failure) {
        return failed(episodeGuid, store, settings, failure);
    }
}

// The checks in their order, then the page; throws the first failure.
DeliveryOutcome IntegrationSender::push(const std::string& guid, StateStore& store, NotionTokenProviding& secrets,
                                        const Settings& settings) const {
    const std::optional<Episode> episode = store.episodes().episode(guid);
    if (!episode) throw IntegrationSendError::episodeNotFound();
    if (!episode->transcriptPath || episode->transcriptPath->empty()) throw IntegrationSendError::noTranscript();
    const std::string transcript = readTranscript(*episode->transcriptPath, settings);
    const std::optional<std::string> token = secrets.notionToken();
    if (!token || token->empty()) throw IntegrationSendError::missingToken();
    const std::string& databaseId = settings.notionDatabaseId;
    if (databaseId.empty()) throw IntegrationSendError::missingDatabaseId();

    const std::vector<std::string> texts = pageTexts(*episode, transcript);
    if (NotionClient::makeChildren(texts).size() >= NotionClient::maxBlocks) {
        Log::warn(logComponent, "Transcript truncated to fit Notion's per-request block limit",
                  {{"guid", guid}, {"limit", std::to_string(NotionClient::maxBlocks)}});
    }
    const std::string pageId = notionFactory_(*token)->createPage(databaseId, episode->title, {}, texts);

    try {
        store.deliveries().recordDelivery(notionName, guid, databaseId, "ok", pageId, std::nullopt);
    } catch (const std::exception& error) {
        Log::error(logComponent, "Integration: delivery bookkeeping failed (recording success) — duplicate risk on next run",
                   withGuid(guid, {{"pageId", pageId}, {"error", LogRedaction::errorLogText(error)}}));
    }
    Log::info(logComponent, "Integration push succeeded", withGuid(guid, {{"pageId", pageId}}));
    return {true, "Created Notion page " + pageId};
}

}  // namespace quillary
