#include "QuillaryCore/CLI/CLICommandCatalog.hpp"

namespace quillary::CLICommandCatalog {
namespace {

CLIArg positional(std::string name, std::string description) {
    return CLIArg{std::move(name), CLIArgType::string, true, std::move(description), false};
}

// A positional that a flag can stand in for ("read <id>" or "read --all").
CLIArg optionalPositional(std::string name, std::string description) {
    return CLIArg{std::move(name), CLIArgType::string, false, std::move(description), false};
}

CLIArg option(std::string name, CLIArgType type, std::string description) {
    return CLIArg{std::move(name), type, false, std::move(description), true};
}

// A flag the command cannot do without ("--to notion", "retry --all").
CLIArg requiredOption(std::string name, CLIArgType type, std::string description) {
    return CLIArg{std::move(name), type, true, std::move(description), true};
}

CLIArg stringOption(std::string name, std::string description) {
    return option(std::move(name), CLIArgType::string, std::move(description));
}

CLIArg integerOption(std::string name, std::string description) {
    return option(std::move(name), CLIArgType::integer, std::move(description));
}

CLIArg switchOption(std::string name, std::string description) {
    return option(std::move(name), CLIArgType::boolean, std::move(description));
}

CLIArg jsonFlag() { return switchOption("json", "Emit JSON instead of human-readable text."); }

CLIArg shortJsonFlag() { return switchOption("json", "Emit JSON."); }

CLICommandDoc entry(std::string group, std::string command, std::string summary, std::vector<std::string> options,
                    std::vector<CLIArg> arguments, bool mutating = false,
                    std::optional<std::string> example = std::nullopt) {
    return CLICommandDoc{std::move(group),
                         std::move(command),
                         std::move(summary),
                         std::move(options),
                         std::move(example),
                         std::move(arguments),
                         mutating};
}

constexpr bool kMutating = true;
constexpr bool kReadOnly = false;

void addReadAndStatus(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Read & status";
    docs.push_back(entry(group, "version", "Print the version.", {}, {}));
    docs.push_back(entry(group, "status", "Queue depth, in-flight, by-status counts, paused state + reason.",
                         {"--json"}, {jsonFlag()}));
    docs.push_back(entry(group, "shows",
                         "Watchlist shows with per-show pending/done/failed counts + feed health. (alias: list)",
                         {"--json"}, {jsonFlag()}));
    docs.push_back(entry(group, "episodes <slug>", "Episodes for a show.", {"--status S", "--limit N", "--json"},
                         {positional("slug", "Show slug to list episodes for."),
                          stringOption("status", "Filter by episode status."),
                          integerOption("limit", "Maximum number of episodes to return."), jsonFlag()}));
    docs.push_back(entry(group, "failed", "Failed episodes (cross-show).", {"--show S", "--limit N", "--json"},
                         {stringOption("show", "Limit to one show's slug."),
                          integerOption("limit", "Maximum number of episodes to return."), jsonFlag()}));
    docs.push_back(entry(group, "stats", "Throughput / realtime-factor / success-rate over N days.",
                         {"--window N", "--json"},
                         {integerOption("window", "Number of days to compute stats over."), jsonFlag()}));
    docs.push_back(entry(group, "health", "Startup self-check (deps, disk, data dir). Exit 1 if any check fails.",
                         {"--json"}, {jsonFlag()}));
    docs.push_back(entry(group, "feed-health", "Per-show feed health + backoff state.", {"--show S", "--json"},
                         {stringOption("show", "Limit to one show's slug."), jsonFlag()}));
    docs.push_back(entry(group, "ig-doctor", "Instagram account-pool health. Exit 0 healthy / 2 needs attention.",
                         {"--json"}, {jsonFlag()}));
}

void addSources(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Sources";
    docs.push_back(entry(group, "sources list", "Alias of shows.", {"--json"}, {jsonFlag()}));
    docs.push_back(
        entry(group, "sources add-podcast <feed-url>", "Subscribe to an RSS/podcast feed.",
              {"--title T", "--author A", "--poll", "--json"},
              {positional("feed-url", "RSS/podcast feed URL to subscribe to."),
               stringOption("title", "Override the show title."), stringOption("author", "Override the show author."),
               switchOption("poll", "Poll the feed immediately after subscribing."), jsonFlag()},
              kMutating, "quillary-cli sources add-podcast https://example.com/show.xml --json"));
    docs.push_back(entry(group, "sources add-opml <file>",
                         "Bulk-subscribe to podcasts from an OPML file. Optional initial backfill.",
                         {"--backfill last-n|since|none", "--n N", "--since YYYY-MM-DD", "--dry-run", "--json"},
                         {positional("file", "Path to the OPML file."),
                          stringOption("backfill", "Initial backfill: last-n | since | none."),
                          integerOption("n", "Episodes per feed for --backfill last-n."),
                          stringOption("since", "Date (YYYY-MM-DD) for --backfill since."),
                          switchOption("dry-run", "Parse + report without subscribing."), shortJsonFlag()},
                         kMutating,
                         "quillary-cli sources add-opml ~/subscriptions.opml --backfill last-n --n 5 --json"));
    docs.push_back(
        entry(group, "sources add-youtube <channel-url-or-id>",
              "Subscribe to a YouTube channel (resolves a URL/@handle to a channel ID). Standard videos are "
              "always included; --skip-shorts excludes Shorts.",
              {"--title T", "--author A", "--skip-shorts", "--language L", "--poll", "--json"},
              {positional("channel-url-or-id", "YouTube channel URL, @handle, or channel ID."),
               stringOption("title", "Override the show title."), stringOption("author", "Override the show author."),
               switchOption("skip-shorts", "Exclude YouTube Shorts from the subscription."),
               stringOption("language", "Language code for the channel."),
               switchOption("poll", "Poll the channel immediately after subscribing."), jsonFlag()},
              kMutating));
    docs.push_back(
        entry(group, "sources add-instagram <handle>",
              "Subscribe to an Instagram creator (needs a signed-in account in the pool — see ig-doctor). "
              "Reels + posts default on (stories off).",
              {"--reels", "--posts", "--stories", "--backfill-mode none|recent|all", "--backfill-n N", "--json"},
              {positional("handle", "Instagram @handle to subscribe to."),
               switchOption("reels", "Include Reels (default on)."),
               switchOption("posts", "Include feed posts (default on)."),
               switchOption("stories", "Include Stories (default off)."),
               stringOption("backfill-mode", "Backfill mode: none, recent, or all."),
               integerOption("backfill-n", "Number of items to backfill when backfill-mode is recent."), jsonFlag()},
              kMutating));
    docs.push_back(
        entry(group, "sources add-ytdlp <channel-url>",
              "Subscribe to any yt-dlp-supported channel/playlist (SoundCloud, Vimeo, …).",
              {"--title T", "--author A", "--poll", "--json"},
              {positional("channel-url", "Channel or playlist URL supported by yt-dlp."),
               stringOption("title", "Override the show title."), stringOption("author", "Override the show author."),
               switchOption("poll", "Poll the source immediately after subscribing."), jsonFlag()},
              kMutating));
    docs.push_back(entry(group, "sources remove <slug>",
                         "Unsubscribe: remove from watchlist and delete the show's episodes (--keep-episodes keeps "
                         "episode rows).",
                         {"--keep-episodes", "--json"},
                         {positional("slug", "Show slug to unsubscribe."),
                          switchOption("keep-episodes", "Keep episode rows instead of deleting them."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "sources enable <slug>",
                         "Re-enable \"monitor for new episodes\" without unsubscribing.", {"--json"},
                         {positional("slug", "Show slug to re-enable monitoring for."), jsonFlag()}, kMutating));
    docs.push_back(entry(group, "sources disable <slug>", "Pause \"monitor for new episodes\" without unsubscribing.",
                         {"--json"}, {positional("slug", "Show slug to pause monitoring for."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "sources set <slug>", "Update per-show metadata fields (at least one flag required).",
                         {"--language L", "--author A", "--creator C", "--json"},
                         {positional("slug", "Show slug to update."), stringOption("language", "New language code."),
                          stringOption("author", "New author."), stringOption("creator", "New creator."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "sources refresh-metadata <slug>",
                         "Re-fetch name/handle/author/artwork from the source and overwrite (non-empty fields only).",
                         {"--json"}, {positional("slug", "Show slug to refresh metadata for."), jsonFlag()},
                         kMutating));
}

void addTranscribe(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Transcribe";
    docs.push_back(entry(group, "transcribe <url>",
                         "Import a single link (YouTube, Spotify episode, SoundCloud, Instagram, or any yt-dlp/podcast "
                         "URL) as a one-off pending episode. Spotify episodes resolve against the show's public RSS. "
                         "With --start, run the pipeline in-process until it completes.",
                         {"--title T", "--start", "--engine auto|whisper|qwen", "--json"},
                         {positional("url", "URL of the video/episode to import."),
                          stringOption("title", "Override the episode title."),
                          switchOption("start", "Run the pipeline in-process until it completes."),
                          stringOption("engine", "Transcription engine: auto, whisper, or qwen."), jsonFlag()},
                         kMutating,
                         "quillary-cli transcribe \"https://www.youtube.com/watch?v=abc123\" --start --engine whisper "
                         "--json"));
    docs.push_back(
        entry(group, "transcript <url>",
              "Extract a YouTube video's transcript (captions-first, engine fallback) WITHOUT "
              "importing/queuing it — contrast with 'transcribe', which imports+queues. Playlist/channel "
              "URLs bulk-extract every video.",
              {"--format md|txt|srt|vtt|csv|json", "--out PATH", "--engine auto|whisper|qwen", "--save", "--subscribe",
               "--json"},
              {positional("url", "YouTube video, playlist, or channel URL to extract a transcript from."),
               stringOption("format", "Output format: md, txt, srt, vtt, csv, or json."),
               stringOption("out",
                            "Output file (single video) or directory (playlist/channel bulk); omit for "
                            "stdout."),
               stringOption("engine",
                            "Force local transcription (auto, whisper, or qwen) instead of/after captions, "
                            "e.g. for speaker labels."),
               switchOption("save",
                            "Also persist the extracted transcript into the Library as a one-off "
                            "episode."),
               switchOption("subscribe", "Subscribe to the video's/playlist's YouTube channel."), jsonFlag()},
              kMutating, "quillary-cli transcript \"https://www.youtube.com/watch?v=abc123\" --format srt --json"));
}

void addQueue(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Queue";
    docs.push_back(entry(group, "queue status", "Alias of status.", {"--json"}, {jsonFlag()}));
    docs.push_back(entry(group, "queue pause", "Set the queue_paused meta flag (honored by queue run only).",
                         {"--json"}, {jsonFlag()}, kMutating));
    docs.push_back(entry(group, "queue resume", "Clear the queue_paused meta flag (honored by queue run only).",
                         {"--json"}, {jsonFlag()}, kMutating));
    docs.push_back(
        entry(group, "queue enqueue <guid>", "Move an episode to the front of the queue (priority bump).", {"--json"},
              {positional("guid", "Episode guid to bump to the front of the queue."), jsonFlag()}, kMutating));
    docs.push_back(entry(group, "queue requeue <guid…>", "Reset episodes to pending (no priority bump).", {"--json"},
                         {positional("guid…", "One or more episode guids to reset to pending."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "queue remove <guid…>",
                         "Park episodes as deferred (removed from the active queue; media/show untouched).", {"--json"},
                         {positional("guid…", "One or more episode guids to park as deferred."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "queue stop-after <guid>",
                         "Write the queue_stop_after meta key; a subsequent queue run stops once this episode leaves "
                         "the active set.",
                         {"--json"},
                         {positional("guid", "Episode guid after which a subsequent queue run stops."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "queue run",
                         "Run an in-process headless drain (real download + transcribe + library-write). --once drains "
                         "the current backlog and exits (the default); --max N stops after N terminal episodes.",
                         {"--slugs a,b", "--once", "--max N", "--json"},
                         {stringOption("slugs", "Comma-separated show slugs to restrict the drain to."),
                          switchOption("once", "Drain the current backlog and exit (default)."),
                          integerOption("max", "Stop after N terminal episodes."), jsonFlag()},
                         kMutating, "quillary-cli queue run --once --json"));
}

void addLibrary(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Library";
    docs.push_back(
        entry(group, "library search <query>",
              "Score-ranked search over transcript titles + bodies. Returns guid, show, title, score, "
              "transcript path.",
              {"--show S", "--limit N", "--json"},
              {positional("query", "Search query text."), stringOption("show", "Limit search to one show's slug."),
               integerOption("limit", "Maximum number of results to return."), jsonFlag()},
              kReadOnly, "quillary-cli library search \"interest rates\" --limit 5 --json"));
    docs.push_back(
        entry(group, "library export <guid>",
              "Export one transcript. md/srt/html/okf copy the on-disk sidecar; txt is synthesized from md; "
              "vtt/csv copy their sidecar if present, otherwise synthesize from .srt (speaker column empty "
              "when synthesized). Writes to --out (file or dir) or prints the resolved source path.",
              {"--format md|txt|html|srt|okf|vtt|csv", "--out PATH", "--json"},
              {positional("guid", "Episode guid to export."),
               stringOption("format",
                            "Export format: md, txt, html, srt, okf, vtt, or csv (okf needs save_okf enabled "
                            "at transcribe time; vtt/csv fall back to synthesizing from .srt if no sidecar "
                            "exists)."),
               stringOption("out", "Output file or directory path."), jsonFlag()},
              kReadOnly, "quillary-cli library export local:ab12cd34 --format srt --out ~/Desktop/ --json"));
    docs.push_back(entry(group, "library delete <guid>",
                         "Clear the transcript, mark the episode skipped, and remove the transcript file.", {"--json"},
                         {positional("guid", "Episode guid whose transcript should be deleted."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "library send <guid>", "Push one transcript to an integration (currently Notion).",
                         {"--to notion", "--dry-run", "--json"},
                         {positional("guid", "Episode guid to send."),
                          requiredOption("to", CLIArgType::string, "Integration target: notion."),
                          switchOption("dry-run", "Preview without sending."), shortJsonFlag()},
                         kMutating, "quillary-cli library send local:ab12cd34 --to notion --json"));
}

void addIntegrations(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Integrations";
    docs.push_back(entry(group, "integrations list", "List configured integrations and their enabled/auto-push state.",
                         {"--json"}, {shortJsonFlag()}));
    docs.push_back(entry(group, "integrations test", "Send a ping/test to an integration to verify credentials.",
                         {"--to notion", "--json"},
                         {requiredOption("to", CLIArgType::string, "Integration target: notion."), shortJsonFlag()}));
}

void addSettings(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Settings";
    docs.push_back(
        entry(group, "settings list", "All keys with current values and types (~90 keys).", {"--json"}, {jsonFlag()}));
    docs.push_back(entry(group, "settings get <key>", "One key's value.", {"--json"},
                         {positional("key", "Settings key to read."), jsonFlag()}));
    docs.push_back(
        entry(group, "settings set <key> <value>",
              "Set one key (atomic YAML write; validates the value against the field type). Common keys: "
              "transcription_engine, whisper_model, qwen_model, auto_start_queue, save_srt/save_txt/save_html, "
              "webhooks_enabled, startup_tab.",
              {"--json"},
              {positional("key", "Settings key to set."),
               positional("value", "New value for the key (validated against the field's type)."), jsonFlag()},
              kMutating));
}

void addEngine(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Engine";
    docs.push_back(entry(group, "engine get",
                         "Show the engine preference (auto/whisper/qwen) and the engine this computer would actually "
                         "resolve to.",
                         {"--json"}, {jsonFlag()}));
    docs.push_back(entry(group, "engine set <auto|whisper|qwen>",
                         "Set the engine preference (writes transcription_engine).", {"--json"},
                         {positional("engine", "Engine preference: auto, whisper, or qwen."), jsonFlag()}, kMutating,
                         "quillary-cli engine set qwen --json"));
}

void addRetry(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Retry";
    docs.push_back(entry(group, "retry <guid…>", "Re-enqueue failed episodes at the front of the queue.", {"--json"},
                         {positional("guid…", "One or more failed episode guids to re-enqueue."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "retry --all", "Re-enqueue all failed episodes (optionally one show).",
                         {"--show S", "--json"},
                         {requiredOption("all", CLIArgType::boolean, "Re-enqueue every failed episode."),
                          stringOption("show", "Limit to one show's slug."), jsonFlag()},
                         kMutating, "quillary-cli retry --all --show myshow --json"));
}

void addNotifications(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Notifications";
    docs.push_back(entry(group, "notifications list", "In-app notifications (from notifications.sqlite).",
                         {"--unread", "--limit N", "--json"},
                         {switchOption("unread", "Only list unread notifications."),
                          integerOption("limit", "Maximum number of notifications to return."), jsonFlag()}));
    docs.push_back(entry(group, "notifications read <id>", "Mark one notification read (--all marks all).",
                         {"--all", "--json"},
                         {optionalPositional("id", "Notification id to mark read (omit when using --all)."),
                          switchOption("all", "Mark all notifications read."), jsonFlag()},
                         kMutating));
    docs.push_back(entry(group, "notifications delete <id>", "Delete one notification (--all deletes all).",
                         {"--all", "--json"},
                         {optionalPositional("id", "Notification id to delete (omit when using --all)."),
                          switchOption("all", "Delete all notifications."), jsonFlag()},
                         kMutating));
}

void addMeta(std::vector<CLICommandDoc>& docs) {
    const std::string group = "Meta";
    docs.push_back(
        entry(group, "docs",
              "Print docs/CLI.md rendered from this catalog (quillary-cli docs > docs/CLI.md regenerates it).", {},
              {}));
    docs.push_back(entry(group, "help", "Print the command list (help <command> for details).", {}, {}));
    docs.push_back(
        entry(group, "mcp",
              "Run a minimal MCP (Model Context Protocol) stdio server so an AI assistant can drive the app. "
              "Newline-delimited JSON-RPC 2.0 on stdin/stdout; blocks until stdin closes.",
              {}, {}));
}

std::vector<CLICommandDoc> buildAll() {
    std::vector<CLICommandDoc> docs;
    addReadAndStatus(docs);
    addSources(docs);
    addTranscribe(docs);
    addQueue(docs);
    addLibrary(docs);
    addIntegrations(docs);
    addSettings(docs);
    addEngine(docs);
    addRetry(docs);
    addNotifications(docs);
    addMeta(docs);
    return docs;
}

}  // namespace

const std::vector<CLICommandDoc>& all() {
    // A function-local static: built on first use, safely when two threads
    // arrive together, and never changed after.
    static const std::vector<CLICommandDoc> docs = buildAll();
    return docs;
}

const std::vector<std::string>& groups() {
    static const std::vector<std::string> names{"Read & status", "Sources",       "Transcribe", "Queue",
                                                "Library",       "Integrations",  "Settings",   "Engine",
                                                "Retry",         "Notifications", "Meta"};
    return names;
}

const std::vector<std::string>& topLevelCommands() {
    static const std::vector<std::string> words{"version",   "status",  "shows",         "episodes",
                                                "failed",    "stats",   "health",        "feed-health",
                                                "ig-doctor", "sources", "transcribe",    "transcript",
                                                "queue",     "library", "integrations",  "settings",
                                                "engine",    "retry",   "notifications", "docs",
                                                "help",      "mcp"};
    return words;
}

const std::string& conventions() {
    static const std::string text =
        "Every command supports --json — emit a single stable, snake_case JSON value to stdout (without it, output is "
        "human-readable text). Mutating commands accept --dry-run to preview without writing, and print "
        "{\"ok\": true, …} describing what changed. Exit codes: 0 success, 1 runtime error (message on stderr), 2 "
        "usage "
        "error (unknown command / missing argument); health and ig-doctor use a non-zero exit to signal \"needs "
        "attention\". Every invocation first runs the legacy-Palimer → Quillary data-dir + keyring migration, exactly "
        "like the app.";
    return text;
}

}  // namespace quillary::CLICommandCatalog
