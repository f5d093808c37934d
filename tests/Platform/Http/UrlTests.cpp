#include "Platform/Http/Url.hpp"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

TEST(FileURLText, EscapesWhatAPathMayNotCarryAndReadsBack) {
    EXPECT_EQ(fileURLText("/music/a-b_c.~/ep(1)+x.mp3"), "file:///music/a-b_c.~/ep(1)+x.mp3");
    EXPECT_EQ(fileURLText("/in box/50%#1?.mp3"), "file:///in%20box/50%25%231%3F.mp3");
    EXPECT_EQ(fileURLText("/Caf\xC3\xA9.mp3"), "file:///Caf%C3%A9.mp3");

    for (const char* path : {"/in box/50%#1?.mp3", "/Caf\xC3\xA9/[live] \"quoted\".m4a"}) {
        EXPECT_EQ(filePathFromURL(fileURLText(path)), std::filesystem::path(path)) << path;
    }
}

}  // namespace
}  // namespace platform::http
