#include "Quillary/DeepLink/DeepLinkRoute.hpp"

#include <QUrl>
#include <gtest/gtest.h>

using quillary::app::DeepLinkRoute;

namespace {

DeepLinkRoute classify(const char* text) { return DeepLinkRoute::classify(QUrl(QString::fromUtf8(text))); }
DeepLinkRoute youtube(const char* url) { return DeepLinkRoute{DeepLinkRoute::YouTube{url}}; }
const DeepLinkRoute ignored{DeepLinkRoute::Ignored{}};

TEST(DeepLinkRouteTest, YouTubeLinkCarriesTheDecodedAddress) {
    EXPECT_EQ(classify("quillary://youtube?url=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ%26t%3D5"),
              youtube("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5"));
    EXPECT_EQ(classify("quillary://youtube?url=https://youtu.be/dQw4w9WgXcQ"), youtube("https://youtu.be/dQw4w9WgXcQ"));
    EXPECT_EQ(classify("quillary://youtube?other=1&url=https%3A%2F%2Fm.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ"),
              youtube("https://m.youtube.com/watch?v=dQw4w9WgXcQ"));
}

TEST(DeepLinkRouteTest, EverythingElseIsIgnored) {
    const char* cases[] = {
        "quillary://youtube",
        "quillary://youtube?url=",
        "quillary://youtube?list=abc",
        "quillary://youtube?url=&url=https%3A%2F%2Fyoutu.be%2FdQw4w9WgXcQ",  // only the first counts
        "quillary://settings?url=https%3A%2F%2Fyoutu.be%2FdQw4w9WgXcQ",
        "quillary://",
        "https://youtube?url=https%3A%2F%2Fyoutu.be%2FdQw4w9WgXcQ",
        // The carried address must be YouTube's own and name something there.
        "quillary://youtube?url=https%3A%2F%2Fevil.example%2Fwatch%3Fv%3DdQw4w9WgXcQ",
        "quillary://youtube?url=https%3A%2F%2Fyoutube.com.evil.example%2Fwatch%3Fv%3DdQw4w9WgXcQ",
        "quillary://youtube?url=file%3A%2F%2F%2Fetc%2Fpasswd",
        "quillary://youtube?url=javascript%3Aalert(1)",
        "quillary://youtube?url=https%3A%2F%2Fuser%3Apw%40www.youtube.com%2Fwatch%3Fv%3DdQw4w9WgXcQ",
        "quillary://youtube?url=https%3A%2F%2Fwww.youtube.com%2F",
        "quillary://youtube?url=--exec%3Dtouch%20x",
    };
    for (const char* link : cases) EXPECT_EQ(classify(link), ignored) << link;
}

}  // namespace
