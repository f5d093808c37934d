#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QuillaryCore/Ingest/LinkClassifiers.hpp"

using quillary::AddClipboardPrefill;
using quillary::AddSourceClassifier;
using quillary::AddSourceKind;
using quillary::OneOffLinkClassifier;
using quillary::OneOffLinkKind;

TEST(LinkClassifiers, ClassifyTheSameTextForBothFlows) {
    struct Case {
        std::string text;
        OneOffLinkKind oneOff;
        AddSourceKind addSource;
    };
    const Case cases[] = {
        {"", OneOffLinkKind::generic, AddSourceKind::none},
        {" \t ", OneOffLinkKind::generic, AddSourceKind::none},
        {"https://open.spotify.com/episode/4rOoJ6Egrf8K2IrywzwOMk", OneOffLinkKind::spotify, AddSourceKind::genericURL},
        {"https://open.spotify.com/show/4rOoJ6Egrf8K2IrywzwOMk", OneOffLinkKind::spotify, AddSourceKind::genericURL},
        {"@somebody", OneOffLinkKind::instagram, AddSourceKind::podcastSearch},
        {"https://www.instagram.com/somebody/", OneOffLinkKind::instagram, AddSourceKind::instagram},
        {"  https://www.youtube.com/watch?v=dQw4w9WgXcQ  ", OneOffLinkKind::youtube, AddSourceKind::genericURL},
        {"https://youtu.be/dQw4w9WgXcQ", OneOffLinkKind::youtube, AddSourceKind::genericURL},
        {"https://www.youtube.com/@somechannel", OneOffLinkKind::youtube, AddSourceKind::youtube},
        {"https://www.youtube.com/channel/UCabcdefghijklmnopqrstuv", OneOffLinkKind::youtube, AddSourceKind::youtube},
        {"https://www.youtube.com/playlist?list=PL123", OneOffLinkKind::youtube, AddSourceKind::youtube},
        {"https://www.youtube.com/shorts/dQw4w9WgXcQ", OneOffLinkKind::youtube, AddSourceKind::youtube},
        {"https://example.com/@someone", OneOffLinkKind::generic, AddSourceKind::youtube},
        {"https://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", OneOffLinkKind::generic, AddSourceKind::genericURL},
        {"https://example.com/feed", OneOffLinkKind::podcast, AddSourceKind::podcast},
        {"http://example.com/show.xml", OneOffLinkKind::podcast, AddSourceKind::podcast},
        {"https://example.com/rss?x=1", OneOffLinkKind::podcast, AddSourceKind::podcast},
        {"https://example.com/episode.mp3", OneOffLinkKind::generic, AddSourceKind::genericURL},
        {"example.com/episode", OneOffLinkKind::generic, AddSourceKind::podcastSearch},
        {"history of rome", OneOffLinkKind::generic, AddSourceKind::podcastSearch},
        {"https://example.com/?ref=instagram.com", OneOffLinkKind::instagram, AddSourceKind::instagram},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OneOffLinkClassifier::classify(c.text), c.oneOff) << c.text;
        EXPECT_EQ(AddSourceClassifier::classify(c.text), c.addSource) << c.text;
    }
}

TEST(OneOffLinkKind, RawValuesAndSubscribeOffer) {
    struct Case {
        OneOffLinkKind kind;
        std::string raw;
        bool offersSubscribe;
    };
    const Case cases[] = {
        {OneOffLinkKind::youtube, "youtube", true},   {OneOffLinkKind::instagram, "instagram", true},
        {OneOffLinkKind::podcast, "podcast", true},   {OneOffLinkKind::spotify, "spotify", false},
        {OneOffLinkKind::generic, "generic", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rawValue(c.kind), c.raw);
        EXPECT_EQ(quillary::oneOffLinkKind(c.raw), c.kind);
        EXPECT_EQ(offersSubscribe(c.kind), c.offersSubscribe) << c.raw;
    }
    EXPECT_EQ(quillary::oneOffLinkKind("YouTube"), std::nullopt);
}

TEST(AddClipboardPrefill, OffersOnlyNewNonEmptyText) {
    struct Case {
        std::optional<std::string> clipboard;
        std::optional<std::string> lastAdded;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {" \n\t", std::nullopt, false},
        {"https://example.com/feed", std::nullopt, true},
        {"plain words", std::nullopt, true},
        {"https://example.com/feed", "https://example.com/feed", false},
        {"\n https://example.com/feed \r\n", "  https://example.com/feed\n", false},
        {"https://example.com/other", "https://example.com/feed", true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> clipboard =
            c.clipboard ? std::optional<std::string_view>(*c.clipboard) : std::nullopt;
        const std::optional<std::string_view> lastAdded =
            c.lastAdded ? std::optional<std::string_view>(*c.lastAdded) : std::nullopt;
        EXPECT_EQ(AddClipboardPrefill::shouldPrefill(clipboard, lastAdded), c.expected)
            << c.clipboard.value_or("<none>");
    }
}
