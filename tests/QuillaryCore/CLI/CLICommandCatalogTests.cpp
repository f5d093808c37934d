#include "QuillaryCore/CLI/CLICommandCatalog.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "QuillaryCore/CLI/CLIDispatch.hpp"

using namespace quillary;

namespace {

const CLICommandDoc& entryFor(const std::string& command) {
    for (const CLICommandDoc& doc : CLICommandCatalog::all()) {
        if (doc.command == command) return doc;
    }
    throw std::runtime_error("no catalogue entry " + command);
}

std::string firstWord(const std::string& command) { return command.substr(0, command.find(' ')); }

const CLIArg& argumentOf(const CLICommandDoc& doc, const std::string& name) {
    for (const CLIArg& argument : doc.arguments) {
        if (argument.name == name) return argument;
    }
    throw std::runtime_error("no argument " + name + " in " + doc.command);
}

}  // namespace

TEST(CLICommandCatalogTest, HoldsFortyNineEntriesInGroupOrder) {
    const auto& all = CLICommandCatalog::all();
    ASSERT_EQ(all.size(), 49u);
    EXPECT_EQ(CLICommandCatalog::groups(),
              (std::vector<std::string>{"Read & status", "Sources", "Transcribe", "Queue", "Library", "Integrations",
                                        "Settings", "Engine", "Retry", "Notifications", "Meta"}));
    // Each group's entries stand together, groups in display order.
    std::vector<std::string> seen;
    for (const CLICommandDoc& doc : all) {
        if (seen.empty() || seen.back() != doc.group) seen.push_back(doc.group);
    }
    EXPECT_EQ(seen, CLICommandCatalog::groups());
    EXPECT_EQ(all.front().command, "version");
    EXPECT_EQ(all[39].command, "engine get");
    EXPECT_EQ(all.back().command, "mcp");
}

TEST(CLICommandCatalogTest, TopLevelWordsAreTheFirstWordsInOrderAndTheDispatcherHandlesThem) {
    std::vector<std::string> firstWords;
    for (const CLICommandDoc& doc : CLICommandCatalog::all()) {
        const std::string word = firstWord(doc.command);
        if (std::find(firstWords.begin(), firstWords.end(), word) == firstWords.end()) firstWords.push_back(word);
    }
    EXPECT_EQ(CLICommandCatalog::topLevelCommands(), firstWords);
    EXPECT_EQ(CLICommandCatalog::topLevelCommands().size(), 22u);
    EXPECT_EQ(CLIDispatch::handledCommands(), CLICommandCatalog::topLevelCommands());
}

TEST(CLICommandCatalogTest, EveryCommandButFourEndsWithTheJsonFlag) {
    const std::set<std::string> withoutJson{"version", "docs", "help", "mcp"};
    for (const CLICommandDoc& doc : CLICommandCatalog::all()) {
        if (withoutJson.contains(doc.command)) {
            EXPECT_TRUE(doc.options.empty() && doc.arguments.empty()) << doc.command;
            continue;
        }
        ASSERT_FALSE(doc.options.empty()) << doc.command;
        EXPECT_EQ(doc.options.back(), "--json") << doc.command;
        const CLIArg& json = doc.arguments.back();
        EXPECT_EQ(json.name, "json") << doc.command;
        EXPECT_TRUE(json.isFlag && json.type == CLIArgType::boolean && !json.required) << doc.command;
    }
    EXPECT_EQ(entryFor("status").arguments.back().description, "Emit JSON instead of human-readable text.");
    EXPECT_EQ(entryFor("integrations list").arguments.back().description, "Emit JSON.");
}

TEST(CLICommandCatalogTest, TheTwoRetryFormsDifferInTheirArguments) {
    const CLICommandDoc& guids = entryFor("retry <guid…>");
    const CLICommandDoc& all = entryFor("retry --all");
    EXPECT_EQ(guids.arguments.front(),
              (CLIArg{"guid…", CLIArgType::string, true, "One or more failed episode guids to re-enqueue.", false}));
    EXPECT_EQ(all.arguments.front(),
              (CLIArg{"all", CLIArgType::boolean, true, "Re-enqueue every failed episode.", true}));
    EXPECT_TRUE(guids.mutating && all.mutating);
    EXPECT_EQ(all.example, "quillary-cli retry --all --show myshow --json");
}

TEST(CLICommandCatalogTest, EdgeEntriesCarryTheirMarks) {
    EXPECT_TRUE(entryFor("sources add-opml <file>").mutating);
    EXPECT_EQ(argumentOf(entryFor("sources add-opml <file>"), "dry-run").description,
              "Parse + report without subscribing.");
    EXPECT_TRUE(entryFor("library send <guid>").mutating);
    EXPECT_EQ(argumentOf(entryFor("library send <guid>"), "dry-run").description, "Preview without sending.");
    for (const std::string command : {"notifications read <id>", "notifications delete <id>"}) {
        const CLIArg& id = argumentOf(entryFor(command), "id");
        EXPECT_FALSE(id.required || id.isFlag) << command;
    }
    EXPECT_TRUE(argumentOf(entryFor("library send <guid>"), "to").required);
    EXPECT_TRUE(argumentOf(entryFor("integrations test"), "to").required);
    EXPECT_FALSE(entryFor("library export <guid>").mutating);
    EXPECT_TRUE(entryFor("transcript <url>").mutating);
    EXPECT_FALSE(entryFor("integrations test").mutating);
}

TEST(CLICommandCatalogTest, TextsKeepTheirBarsDashesEllipsesAndQuotes) {
    EXPECT_EQ(entryFor("engine set <auto|whisper|qwen>").arguments.front().name, "engine");
    EXPECT_EQ(entryFor("transcript <url>").options.front(), "--format md|txt|srt|vtt|csv|json");
    EXPECT_EQ(argumentOf(entryFor("sources add-opml <file>"), "backfill").description,
              "Initial backfill: last-n | since | none.");
    EXPECT_EQ(entryFor("sources add-ytdlp <channel-url>").summary,
              "Subscribe to any yt-dlp-supported channel/playlist (SoundCloud, Vimeo, …).");
    EXPECT_EQ(entryFor("sources enable <slug>").summary,
              "Re-enable \"monitor for new episodes\" without unsubscribing.");
    EXPECT_EQ(entryFor("library search <query>").example,
              "quillary-cli library search \"interest rates\" --limit 5 --json");
    EXPECT_EQ(entryFor("settings list").summary, "All keys with current values and types (~90 keys).");
    EXPECT_EQ(entryFor("engine get").summary,
              "Show the engine preference (auto/whisper/qwen) and the engine this computer would actually resolve to.");
}

TEST(CLICommandCatalogTest, ConventionsAreOneLineOfFourSentences) {
    EXPECT_EQ(CLICommandCatalog::conventions(),
              "Every command supports --json — emit a single stable, snake_case JSON value to stdout (without it, "
              "output is human-readable text). "
              "Mutating commands accept --dry-run to preview without writing, and print {\"ok\": true, …} describing "
              "what changed. "
              "Exit codes: 0 success, 1 runtime error (message on stderr), 2 usage error (unknown command / missing "
              "argument); health and ig-doctor use a non-zero exit to signal \"needs attention\". "
              "Every invocation first runs the legacy-Palimer → Quillary data-dir + keyring migration, exactly like "
              "the app.");
}

TEST(CLICommandCatalogTest, FixedTextsEndWithoutALineFeed) {
    for (const std::string* text : {&CLICommandCatalog::markdownPreamble(), &CLICommandCatalog::markdownExamples(),
                                    &CLICommandCatalog::markdownMCP()}) {
        EXPECT_NE(text->back(), '\n');
        EXPECT_EQ(text->find('\r'), std::string::npos);
    }
    EXPECT_EQ(std::count(CLICommandCatalog::markdownPreamble().begin(), CLICommandCatalog::markdownPreamble().end(),
                         '\n'),
              29);
    EXPECT_EQ(std::count(CLICommandCatalog::markdownExamples().begin(), CLICommandCatalog::markdownExamples().end(),
                         '\n'),
              21);
    EXPECT_EQ(std::count(CLICommandCatalog::markdownMCP().begin(), CLICommandCatalog::markdownMCP().end(), '\n'), 25);
}

TEST(CLICommandCatalogTest, TwoThreadsSeeTheOneCatalogue) {
    const std::vector<CLICommandDoc>* first = nullptr;
    const std::vector<CLICommandDoc>* second = nullptr;
    {
        std::jthread a([&] { first = &CLICommandCatalog::all(); });
        std::jthread b([&] { second = &CLICommandCatalog::all(); });
    }
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->size(), 49u);
}

TEST(CLICommandCatalogTest, ArgumentTypesReadTheirRawText) {
    EXPECT_EQ(cliArgType("integer"), CLIArgType::integer);
    EXPECT_EQ(cliArgType("boolean"), CLIArgType::boolean);
    EXPECT_EQ(cliArgType("string"), CLIArgType::string);
    EXPECT_EQ(cliArgType("String"), std::nullopt);
    EXPECT_EQ(rawValue(CLIArgType::integer), "integer");
}
