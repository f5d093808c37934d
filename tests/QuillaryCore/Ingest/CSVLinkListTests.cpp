#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QuillaryCore/Ingest/BatchEntry.hpp"
#include "QuillaryCore/Ingest/CSVLinkList.hpp"

using quillary::BatchAvalancheGuard;
using quillary::BatchEntry;
using quillary::CSVLinkList;
using quillary::OneOffLinkKind;

using Links = std::vector<std::string>;

TEST(CSVLinkList, ReadsTheFirstFieldOfEachLinkLine) {
    struct Case {
        std::string name;
        std::string text;
        Links links;
    };
    const Case cases[] = {
        {"plain list with comment and blank", "https://a/1\n# comment\n\nhttps://a/2\nhttps://a/3\n",
         {"https://a/1", "https://a/2", "https://a/3"}},
        {"CR LF", "https://a/1\r\nhttps://a/2\r\n", {"https://a/1", "https://a/2"}},
        {"quoted first column with title", "\"https://a/1\",Title one\n", {"https://a/1"}},
        {"blanks around and inside quotes", " \t\" \thttps://a/1\t \" \t, Title\n", {"https://a/1"}},
        {"quoted field with a comma is cut", "\"https://a/1?x=1,2\",T\n", {"https://a/1?x=1"}},
        {"header is read like any row", "url,title\nhttps://a/1,One\n", {"url", "https://a/1"}},
        {"indented comment and empty first field", "  # note\n,title only\n\"\",x\nlast", {"last"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CSVLinkList::parse(c.text), c.links) << c.name;
}

TEST(BatchEntry, DeduplicatesByExactURLKeepingTheFirst) {
    const std::vector<BatchEntry> entries = {
        {"https://a/1", "First", OneOffLinkKind::youtube, true},
        {"https://A/1", "Upper", OneOffLinkKind::generic, false},
        {"https://a/1", "Second", OneOffLinkKind::podcast, false},
    };
    const std::vector<BatchEntry> expected = {entries[0], entries[1]};
    EXPECT_EQ(deduplicatedByURL(entries), expected);
    EXPECT_EQ(entries[0].id(), "https://a/1");
    EXPECT_FALSE(entries[0] == BatchEntry("https://a/1", "First", OneOffLinkKind::youtube, false));
}

TEST(BatchAvalancheGuard, ConfirmsAboveFifty) {
    EXPECT_FALSE(BatchAvalancheGuard::needsExplicitConfirmation(0));
    EXPECT_FALSE(BatchAvalancheGuard::needsExplicitConfirmation(50));
    EXPECT_TRUE(BatchAvalancheGuard::needsExplicitConfirmation(51));
}
