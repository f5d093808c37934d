#include <gtest/gtest.h>

#include <sstream>

#include "QuillaryCore/CLI/CLICommandCatalog.hpp"
#include "tests/TestSupport/Fixtures.hpp"
#include "tests/TestSupport/TempDir.hpp"

using quillary::CLICommandDoc;
namespace CLICommandCatalog = quillary::CLICommandCatalog;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The lines from the first one equal to `first` up to, not including, the
// next one that starts with `stop`.
std::vector<std::string> linesFrom(const std::string& text, const std::string& first, const std::string& stop) {
    std::vector<std::string> slice;
    for (const std::string& line : linesOf(text)) {
        if (slice.empty() && line != first) continue;
        if (!slice.empty() && line.starts_with(stop)) break;
        slice.push_back(line);
    }
    return slice;
}

CLICommandDoc doc(std::string group, std::string command, std::vector<std::string> options = {},
                  std::optional<std::string> example = std::nullopt, std::string summary = "Does a thing.") {
    return CLICommandDoc{
        std::move(group), std::move(command), std::move(summary), std::move(options), std::move(example), {}, false};
}

std::string markdownHead() { return CLICommandCatalog::markdownPreamble() + "\n\n---\n"; }

std::string markdownTail() {
    return "\n---\n\n" + CLICommandCatalog::markdownExamples() + "\n\n---\n\n" + CLICommandCatalog::markdownMCP() +
           "\n";
}

const std::string kHelpHead =
    "quillary 1.2.3 — headless remote-control surface\n\n"
    "Every command supports --json. Mutating commands support --dry-run.\n";
const std::string kHelpTail = "\nRun 'quillary-cli docs' for the full reference (docs/CLI.md).\n";

}  // namespace

TEST(CLICommandReferenceTest, MarkdownMatchesTheGoldenReference) {
    EXPECT_EQ(CLICommandCatalog::renderMarkdown(), testsupport::readFile(testsupport::fixturePath("cli/CLI.md")));
}

TEST(CLICommandReferenceTest, HelpMatchesTheGoldenText) {
    EXPECT_EQ(CLICommandCatalog::renderHelp("1.2.3"),
              testsupport::readFile(testsupport::fixturePath("cli/help-1.2.3.txt")));
}

TEST(CLICommandReferenceTest, TheEngineSectionEscapesBarsInTheTableOnly) {
    const std::vector<std::string> expected{
        "",
        "## Engine",
        "",
        "| Command | Description | Options |",
        "|---------|-------------|---------|",
        "| `engine get` | Show the engine preference (auto/whisper/qwen) and the engine this computer would actually "
        "resolve to. | `--json` |",
        "| `engine set <auto\\|whisper\\|qwen>` | Set the engine preference (writes transcription_engine). | `--json` "
        "|",
        "",
        "> Example: `quillary-cli engine set qwen --json`",
        "",  // the next section's opening line
    };
    const std::string markdown = CLICommandCatalog::renderMarkdown();
    std::vector<std::string> section = linesFrom(markdown, "## Engine", "## ");
    section.insert(section.begin(), "");
    EXPECT_EQ(section, expected);
    EXPECT_NE(markdown.find("`--backfill last-n\\|since\\|none`"), std::string::npos);
    EXPECT_EQ(markdown.find("Initial backfill"), std::string::npos) << "argument descriptions stay out";
}

TEST(CLICommandReferenceTest, CommandsWithoutOptionsHaveTheDashCell) {
    const std::string markdown = CLICommandCatalog::renderMarkdown();
    for (const std::string command : {"version", "docs", "help", "mcp"}) {
        EXPECT_NE(markdown.find("| `" + command + "` | "), std::string::npos) << command;
    }
    EXPECT_NE(markdown.find("| `version` | Print the version. | — |\n"), std::string::npos);
    EXPECT_NE(markdown.find("| `help` | Print the command list (help <command> for details). | — |\n"),
              std::string::npos);
}

TEST(CLICommandReferenceTest, LibraryExamplesAreSeparatedByQuoteLinesWithoutATrailingOne) {
    const std::vector<std::string> expected{
        "> Example: `quillary-cli library search \"interest rates\" --limit 5 --json`",
        ">",
        "> Example: `quillary-cli library export local:ab12cd34 --format srt --out ~/Desktop/ --json`",
        ">",
        "> Example: `quillary-cli library send local:ab12cd34 --to notion --json`",
        "",
        "## Integrations",
        "",
    };
    const std::string markdown = CLICommandCatalog::renderMarkdown();
    EXPECT_EQ(linesFrom(markdown, expected.front(), "|"), expected);
}

TEST(CLICommandReferenceTest, HelpPadsCommandsToColumn39) {
    const std::string help = CLICommandCatalog::renderHelp("1.2.3");
    const std::string options(38, ' ');
    const std::vector<std::string> engine{
        "Engine:",
        "  engine get" + std::string(26, ' ') +
            "Show the engine preference (auto/whisper/qwen) and the engine this computer would actually resolve to.",
        options + "--json",
        "  engine set <auto|whisper|qwen>" + std::string(6, ' ') +
            "Set the engine preference (writes transcription_engine).",
        options + "--json",
        "",
    };
    EXPECT_EQ(linesFrom(help, "Engine:", "Retry"), engine);
    // The one command longer than the column runs past it by two blanks.
    EXPECT_NE(help.find("\n  sources add-youtube <channel-url-or-id>  Subscribe to a YouTube channel"),
              std::string::npos);
    // "…" is one character: "queue requeue <guid…>" is 21 characters wide.
    EXPECT_NE(help.find("\n  queue requeue <guid…>" + std::string(15, ' ') + "Reset episodes"), std::string::npos);
    // Commands without options have no options line, not an empty one.
    EXPECT_NE(help.find("  version" + std::string(29, ' ') + "Print the version.\n  status"), std::string::npos);
}

TEST(CLICommandReferenceTest, AnEmptyCatalogueKeepsOnlyTheFixedParts) {
    EXPECT_EQ(CLICommandCatalog::renderMarkdown({}), markdownHead() + markdownTail());
    EXPECT_EQ(CLICommandCatalog::renderHelp("1.2.3", {}), kHelpHead + kHelpTail);
}

TEST(CLICommandReferenceTest, TheCommandColumnIsCappedAtThirtySixCharacters) {
    const std::string name35(35, 'a');  // shorter than W = 36: one blank follows
    const std::string help =
        CLICommandCatalog::renderHelp("1.2.3", {doc("Meta", name35), doc("Meta", std::string(40, 'b'))});
    EXPECT_EQ(help, kHelpHead + "\nMeta:\n  " + name35 + " Does a thing.\n  " + std::string(40, 'b') +
                        "  Does a thing.\n" + kHelpTail);
    // A short catalogue sets a narrow column: "x" with W = 3.
    EXPECT_EQ(CLICommandCatalog::renderHelp("1.2.3", {doc("Meta", "x", {"--a", "--b"})}),
              kHelpHead + "\nMeta:\n  x  Does a thing.\n     --a --b\n" + kHelpTail);
}

TEST(CLICommandReferenceTest, GroupsFollowDisplayOrderAndUnlistedGroupsVanish) {
    const std::vector<CLICommandDoc> entries{
        doc("Meta", "last"),
        doc("Nowhere", "hidden", {}, "quillary-cli hidden"),
        doc("Read & status", "first", {"--pick a|b"}, "quillary-cli first --pick \"a|b\"", "Line one\nline | two"),
    };
    const std::string expected = markdownHead() +
                                 "\n## Read & status\n\n"
                                 "| Command | Description | Options |\n"
                                 "|---------|-------------|---------|\n"
                                 "| `first` | Line one line \\| two | `--pick a\\|b` |\n"
                                 "\n"
                                 "> Example: `quillary-cli first --pick \"a|b\"`\n"
                                 "\n## Meta\n\n"
                                 "| Command | Description | Options |\n"
                                 "|---------|-------------|---------|\n"
                                 "| `last` | Does a thing. | — |\n" +
                                 markdownTail();
    EXPECT_EQ(CLICommandCatalog::renderMarkdown(entries), expected);
    const std::string help = CLICommandCatalog::renderHelp("1.2.3", entries);
    EXPECT_EQ(help.find("hidden"), std::string::npos);
    EXPECT_LT(help.find("Read & status:"), help.find("Meta:"));
}
