#include "QuillaryCore/CLI/MCPToolMapping.hpp"

#include <gtest/gtest.h>

#include "QuillaryCore/CLI/CLICommandCatalog.hpp"
#include "QuillaryCore/CLI/MCPToolArgumentError.hpp"

using namespace quillary;
using nlohmann::json;
using Argv = std::vector<std::string>;

namespace {

const MCPToolMapping::Tool& toolNamed(const std::string& name) {
    static const std::map<std::string, MCPToolMapping::Tool> byName =
        MCPToolMapping::toolsByName(CLICommandCatalog::all());
    return byName.at(name);
}

Argv argvFor(const std::string& tool, const json& arguments) {
    return MCPToolMapping::argv(toolNamed(tool).doc, arguments);
}

CLICommandDoc command(std::string words, bool mutating = false) {
    return CLICommandDoc{"Meta", std::move(words), "Does a thing.", {}, std::nullopt, {}, mutating};
}

}  // namespace

TEST(MCPToolMappingTest, NamesTheFortyNineToolsInCatalogueOrder) {
    const Argv expected{"version",
                        "status",
                        "shows",
                        "episodes",
                        "failed",
                        "stats",
                        "health",
                        "feed-health",
                        "ig-doctor",
                        "sources_list",
                        "sources_add-podcast",
                        "sources_add-opml",
                        "sources_add-youtube",
                        "sources_add-instagram",
                        "sources_add-ytdlp",
                        "sources_remove",
                        "sources_enable",
                        "sources_disable",
                        "sources_set",
                        "sources_refresh-metadata",
                        "transcribe",
                        "transcript",
                        "queue_status",
                        "queue_pause",
                        "queue_resume",
                        "queue_enqueue",
                        "queue_requeue",
                        "queue_remove",
                        "queue_stop-after",
                        "queue_run",
                        "library_search",
                        "library_export",
                        "library_delete",
                        "library_send",
                        "integrations_list",
                        "integrations_test",
                        "settings_list",
                        "settings_get",
                        "settings_set",
                        "engine_get",
                        "engine_set",
                        "retry",
                        "retry_all",
                        "notifications_list",
                        "notifications_read",
                        "notifications_delete",
                        "docs",
                        "help",
                        "mcp"};
    Argv names;
    for (const MCPToolMapping::Tool& tool : MCPToolMapping::tools(CLICommandCatalog::all())) names.push_back(tool.name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(MCPToolMapping::toolsByName(CLICommandCatalog::all()).size(), 49u);
}

TEST(MCPToolMappingTest, BasePathStopsAtThePlaceholderOrFlag) {
    struct Case {
        std::string command;
        Argv path;
    };
    const std::vector<Case> cases{
        {"episodes <slug>", {"episodes"}},
        {"sources add-podcast <feed-url>", {"sources", "add-podcast"}},
        {"engine set <auto|whisper|qwen>", {"engine", "set"}},
        {"retry --all", {"retry"}},
        {"queue run", {"queue", "run"}},
        {"tool [optional] more", {"tool"}},
        {"  spaced   out  <x>", {"spaced", "out"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MCPToolMapping::basePath(command(c.command)), c.path) << c.command;
    EXPECT_EQ(MCPToolMapping::baseName(command("sources add-podcast <feed-url>")), "sources_add-podcast");
}

TEST(MCPToolMappingTest, ClashingNamesTakeTheFlagWordThenANumber) {
    // Reversed retry forms: the flag form takes the plain name, the guid form has no flag word.
    Argv names;
    for (const auto& tool : MCPToolMapping::tools({command("retry --all"), command("retry <guid…>")})) {
        names.push_back(tool.name);
    }
    EXPECT_EQ(names, (Argv{"retry", "retry_2"}));

    names.clear();
    for (const auto& tool : MCPToolMapping::tools({command("retry <guid…>"), command("retry --all"),
                                                   command("retry --all --show"), command("retry --all")})) {
        names.push_back(tool.name);
    }
    // Only the first flag word is tried: "--show" never gives retry_show.
    EXPECT_EQ(names, (Argv{"retry", "retry_all", "retry_2", "retry_3"}));

    EXPECT_EQ(MCPToolMapping::uniqueName(command("retry --all"), {"retry", "retry_all", "retry_2"}), "retry_3");
}

TEST(MCPToolMappingTest, ToolsByNameFindsEveryToolUnderItsUniqueName) {
    CLICommandDoc first = command("same");
    CLICommandDoc second = command("same");
    second.summary = "The later one.";
    // tools() never repeats a name, so the map holds both under their own names.
    const auto byName = MCPToolMapping::toolsByName({first, second});
    EXPECT_EQ(byName.at("same").doc.summary, "Does a thing.");
    EXPECT_EQ(byName.at("same_2").doc.summary, "The later one.");
}

TEST(MCPToolMappingTest, ListEntriesDescribeTheInput) {
    const json entry = toolNamed("sources_add-opml").listEntry();
    EXPECT_EQ(entry["name"], "sources_add-opml");
    EXPECT_EQ(entry["description"],
              "Bulk-subscribe to podcasts from an OPML file. Optional initial backfill. (mutating)");
    const json expectedSchema = {
        {"type", "object"},
        {"properties",
         {{"file", {{"type", "string"}, {"description", "Path to the OPML file."}}},
          {"backfill", {{"type", "string"}, {"description", "Initial backfill: last-n | since | none."}}},
          {"n", {{"type", "integer"}, {"description", "Episodes per feed for --backfill last-n."}}},
          {"since", {{"type", "string"}, {"description", "Date (YYYY-MM-DD) for --backfill since."}}},
          {"dry-run", {{"type", "boolean"}, {"description", "Parse + report without subscribing."}}},
          {"json", {{"type", "boolean"}, {"description", "Emit JSON."}}},
          {"dry_run", {{"type", "boolean"}, {"description", "Preview without writing"}}}}},
        {"required", {"file"}},
    };
    EXPECT_EQ(entry["inputSchema"], expectedSchema);

    const json status = toolNamed("status").listEntry();
    EXPECT_EQ(status["description"], "Queue depth, in-flight, by-status counts, paused state + reason.");
    EXPECT_FALSE(status["inputSchema"]["properties"].contains("dry_run"));
    EXPECT_EQ(status["inputSchema"]["required"], json::array());
    EXPECT_EQ(toolNamed("version").listEntry()["inputSchema"]["properties"], json::object());

    const json requeue = toolNamed("queue_requeue").listEntry()["inputSchema"];
    EXPECT_TRUE(requeue["properties"].contains("guid…"));
    EXPECT_EQ(requeue["required"], (json{"guid…"}));
    EXPECT_EQ(toolNamed("library_send").listEntry()["inputSchema"]["required"], (json{"guid", "to"}));
}

TEST(MCPToolMappingTest, CallsBecomeCommandLines) {
    struct Case {
        std::string tool;
        json arguments;
        Argv argv;
    };
    const std::vector<Case> cases{
        // The four worked vectors.
        {"episodes",
         {{"limit", 5}, {"status", "failed"}, {"slug", "myshow"}},
         {"episodes", "myshow", "--status", "failed", "--limit", "5", "--json"}},
        {"retry_all", {{"all", true}, {"dry_run", true}}, {"retry", "--all", "--json", "--dry-run"}},
        {"sources_add-podcast",
         {{"feed-url", "https://example.com/show.xml"}, {"poll", "yes"}},
         {"sources", "add-podcast", "https://example.com/show.xml", "--json"}},
        {"status", json::object(), {"status", "--json"}},
        // What counts as true.
        {"sources_add-podcast",
         {{"feed-url", "u"}, {"poll", "true"}},
         {"sources", "add-podcast", "u", "--poll", "--json"}},
        {"sources_add-podcast", {{"feed-url", "u"}, {"poll", "True"}}, {"sources", "add-podcast", "u", "--json"}},
        {"sources_add-podcast", {{"feed-url", "u"}, {"poll", 1}}, {"sources", "add-podcast", "u", "--poll", "--json"}},
        {"sources_add-podcast",
         {{"feed-url", "u"}, {"poll", 0.5}},
         {"sources", "add-podcast", "u", "--poll", "--json"}},
        {"sources_add-podcast", {{"feed-url", "u"}, {"poll", 0}}, {"sources", "add-podcast", "u", "--json"}},
        {"sources_add-podcast", {{"feed-url", "u"}, {"poll", false}}, {"sources", "add-podcast", "u", "--json"}},
        {"sources_add-podcast",
         {{"feed-url", "u"}, {"poll", json::array({true})}},
         {"sources", "add-podcast", "u", "--json"}},
        // A second --json from the argument, a second --dry-run from the tool's own argument.
        {"status", {{"json", true}}, {"status", "--json", "--json"}},
        {"sources_add-opml",
         {{"file", "subs.opml"}, {"dry-run", true}, {"dry_run", true}},
         {"sources", "add-opml", "subs.opml", "--dry-run", "--json", "--dry-run"}},
        {"library_send",
         {{"guid", "g1"}, {"to", "notion"}, {"dry-run", true}, {"dry_run", "true"}},
         {"library", "send", "g1", "--to", "notion", "--dry-run", "--json", "--dry-run"}},
        // dry_run only for mutating tools; unknown keys and missing required arguments pass silently.
        {"status", {{"dry_run", true}, {"colour", "red"}}, {"status", "--json"}},
        {"library_send", {{"guid", "g1"}}, {"library", "send", "g1", "--json"}},
        {"notifications_read", {{"all", true}}, {"notifications", "read", "--all", "--json"}},
        {"notifications_read",
         {{"all", true}, {"dry_run", true}},
         {"notifications", "read", "--all", "--json", "--dry-run"}},
        // Placeholders keep their spelling; a single leading dash is an ordinary value.
        {"retry", {{"guid…", "-abc123"}}, {"retry", "-abc123", "--json"}},
        {"settings_set", {{"value", "v"}, {"key", "k"}}, {"settings", "set", "k", "v", "--json"}},
        {"queue_run", {{"max", -1}}, {"queue", "run", "--max", "-1", "--json"}},
        {"library_search", {{"query", ""}}, {"library", "search", "", "--json"}},
        // Arguments that are not an object give the bare command.
        {"queue_status", json(), {"queue", "status", "--json"}},
    };
    for (const Case& c : cases) EXPECT_EQ(argvFor(c.tool, c.arguments), c.argv) << c.tool << " " << c.arguments.dump();
}

TEST(MCPToolMappingTest, AnOptionLikeValueIsRefused) {
    struct Case {
        std::string tool;
        json arguments;
        std::string argument;
    };
    const std::vector<Case> cases{
        {"retry", {{"guid…", "--all"}}, "guid…"},
        {"queue_requeue", {{"guid…", "--"}}, "guid…"},
        {"failed", {{"show", "--json"}}, "show"},
        {"episodes", {{"slug", "myshow"}, {"status", "--limit"}}, "status"},
    };
    for (const Case& c : cases) {
        try {
            argvFor(c.tool, c.arguments);
            ADD_FAILURE() << c.tool << " took " << c.arguments.dump();
        } catch (const MCPToolArgumentError& error) {
            EXPECT_EQ(error.kind(), MCPToolArgumentError::Kind::optionLikeValue);
            EXPECT_EQ(error.argument(), c.argument);
            EXPECT_NE(std::string(error.what()).find("\"" + c.argument + "\""), std::string::npos) << error.what();
        }
    }
}

TEST(MCPToolMappingTest, AValueOfTheWrongKindIsRefused) {
    struct Case {
        std::string tool;
        json arguments;
        std::string argument;
    };
    const std::vector<Case> cases{
        {"episodes", {{"slug", "myshow"}, {"limit", "5"}}, "limit"},
        {"episodes", {{"slug", "myshow"}, {"limit", 2.5}}, "limit"},
        {"episodes", {{"slug", 42}}, "slug"},
        {"retry", {{"guid…", json::array({"a", "b"})}}, "guid…"},
        {"failed", {{"show", json::object()}}, "show"},
        {"failed", {{"show", nullptr}}, "show"},
        {"settings_set", {{"key", "k"}, {"value", true}}, "value"},
    };
    for (const Case& c : cases) {
        try {
            argvFor(c.tool, c.arguments);
            ADD_FAILURE() << c.tool << " took " << c.arguments.dump();
        } catch (const MCPToolArgumentError& error) {
            EXPECT_EQ(error.kind(), MCPToolArgumentError::Kind::wrongType);
            EXPECT_EQ(error.argument(), c.argument);
            EXPECT_NE(std::string(error.what()).find("\"" + c.argument + "\""), std::string::npos) << error.what();
        }
    }
}

TEST(MCPToolMappingTest, ErrorsSayWhatWentWrong) {
    try {
        argvFor("episodes", {{"slug", "s"}, {"limit", "5"}});
        FAIL();
    } catch (const MCPToolArgumentError& error) {
        EXPECT_STREQ(error.what(), "The argument \"limit\" takes a whole number, but the call gave a text.");
        EXPECT_EQ(error.logDescription(), "wrongType(\"limit\", expected a whole number, given a text)");
    }
    try {
        argvFor("retry", {{"guid…", "--all"}});
        FAIL();
    } catch (const MCPToolArgumentError& error) {
        EXPECT_STREQ(error.what(),
                     "The value of \"guid…\" begins with \"--\" and would be read as an option. Pass the value itself, "
                     "or use the tool's own argument for that option.");
        EXPECT_EQ(error.logDescription(), "optionLikeValue(\"guid…\")");
    }
}
