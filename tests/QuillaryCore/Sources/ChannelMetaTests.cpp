#include "QuillaryCore/Sources/RSSManifest.hpp"

#include <gtest/gtest.h>

#include "tests/TestSupport/Fixtures.hpp"
#include "tests/TestSupport/TempDir.hpp"

using namespace quillary;

namespace {

std::string feed(const std::string& name) { return testsupport::readFile(testsupport::fixturePath("feeds/" + name)); }

std::string channel(const std::string& inner) {
    return "<rss xmlns:itunes=\"x\"><channel>" + inner + "</channel></rss>";
}

}  // namespace

TEST(ChannelMeta, ReadsChannelFieldsAndSkipsItems) {
    std::string bytes = feed("podcast-rss2.xml");
    auto meta = RSSManifest::parseFeedChannelMeta(bytes);
    EXPECT_EQ(meta, (RSSManifest::ChannelMeta{"Morning Show", "Channel description", "en-us",
                                              "https://example.com/itunes.jpg"}));
    EXPECT_EQ(RSSManifest::parseFeedTitle(bytes), "Image Title");
    EXPECT_EQ(RSSManifest::parseFeedAuthor(bytes), "Owner Name");
    EXPECT_EQ(RSSManifest::parseFeedArtwork(bytes), "https://example.com/itunes.jpg");
    EXPECT_EQ(RSSManifest::parseFeedDescription(bytes), "Channel description");
    EXPECT_EQ(RSSManifest::parseFeedLanguage(bytes), "en-us");
}

TEST(ChannelMeta, DescriptionPrefersSummaryThenDescriptionThenSubtitle) {
    const char* summary = "<itunes:subtitle>S</itunes:subtitle><description>D</description>"
                          "<itunes:summary>Sum</itunes:summary>";
    EXPECT_EQ(RSSManifest::parseFeedDescription(channel(summary)), "Sum");
    EXPECT_EQ(RSSManifest::parseFeedDescription(channel("<itunes:subtitle>S</itunes:subtitle><description>D</description>")),
              "D");
    EXPECT_EQ(RSSManifest::parseFeedDescription(channel("<itunes:subtitle>S</itunes:subtitle>")), "S");
    EXPECT_EQ(RSSManifest::parseFeedDescription(channel("<item><itunes:summary>I</itunes:summary></item>")), "");
}

TEST(ChannelMeta, AuthorFallsBackFromItunesAuthorToOwnerToEditor) {
    EXPECT_EQ(RSSManifest::parseFeedAuthor(channel("<itunes:author> A </itunes:author><managingEditor>E</managingEditor>")),
              "A");
    EXPECT_EQ(RSSManifest::parseFeedAuthor(channel("<managingEditor>E</managingEditor>")), "E");
    EXPECT_EQ(RSSManifest::parseFeedAuthor(channel("<itunes:name>Not owner</itunes:name>")), "");
    EXPECT_EQ(RSSManifest::parseFeedAuthor(channel("<item><itunes:author>I</itunes:author></item>")), "");
}

TEST(ChannelMeta, ArtworkOrderAndAtomLogo) {
    EXPECT_EQ(RSSManifest::parseFeedArtwork(channel("<image><url>R</url></image>")), "R");
    EXPECT_EQ(RSSManifest::parseFeedArtwork(channel("<item><itunes:image href=\"I\"/></item><image><url>R</url></image>")),
              "R");
    std::string atom = feed("podcast-atom.xml");
    EXPECT_EQ(RSSManifest::parseFeedArtwork(atom), "https://example.com/logo.png");
    auto meta = RSSManifest::parseFeedChannelMeta(atom);
    EXPECT_EQ(meta.title, "Atom Cast");
    EXPECT_EQ(meta.description, "An Atom podcast");
    EXPECT_EQ(meta.artworkURL, "https://example.com/logo.png");
}

TEST(ChannelMeta, OnlyTheMetadataReaderReadsCDATA) {
    std::string bytes = feed("cdata-entities.xml");
    auto meta = RSSManifest::parseFeedChannelMeta(bytes);
    EXPECT_EQ(meta.title, "CDATA Title");
    EXPECT_EQ(meta.description, "<p>Rock &amp; Roll</p>");
    EXPECT_EQ(RSSManifest::parseFeedTitle(bytes), "");
    EXPECT_EQ(RSSManifest::parseFeedAuthor(bytes), "");
}

TEST(ChannelMeta, LanguageDisplayName) {
    EXPECT_EQ(RSSManifest::languageDisplayName("en-US", "en_US"), "English");
    EXPECT_EQ(RSSManifest::languageDisplayName(" EN_us ", "en_US"), "English");
    EXPECT_EQ(RSSManifest::languageDisplayName("de", "de_DE"), "Deutsch");
    EXPECT_EQ(RSSManifest::languageDisplayName("fr", "fr_FR"), "Français");
    EXPECT_EQ(RSSManifest::languageDisplayName("qqz", "en_US"), "qqz");
    EXPECT_EQ(RSSManifest::languageDisplayName("  ", "en_US"), std::nullopt);
}
