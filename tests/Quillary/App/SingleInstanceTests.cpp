#include "Quillary/App/SingleInstance.hpp"

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/TestSupport/TempDir.hpp"

namespace fs = std::filesystem;

namespace {

TEST(SingleInstanceTest, PeerCheckAnswersForTheUserAtTheOtherEnd) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    EXPECT_TRUE(quillary::app::isSameUserPeer(ends[0]));
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_FALSE(quillary::app::isSameUserPeer(-1));
}

TEST(SingleInstanceTest, RuntimeFolderIsMadePrivateAndARelativeOrMissingBaseIsRefused) {
    testsupport::TempDir folder;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    fs::create_directories(folder / "quillary");
    fs::permissions(folder / "quillary", fs::perms::all);
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(quillary::app::SingleInstance::socketPath(), folder / "quillary" / "instance");
    EXPECT_EQ(fs::status(folder / "quillary").permissions() & fs::perms::all, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_FALSE(quillary::app::SingleInstance::socketPath());
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(quillary::app::SingleInstance::socketPath());
    fs::remove_all(folder / "quillary");
    fs::create_symlink(folder / "elsewhere", folder / "quillary");
    setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
    EXPECT_FALSE(quillary::app::SingleInstance::socketPath()) << "a link in place of the folder is not ours";
    if (saved) setenv("XDG_RUNTIME_DIR", previous.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
