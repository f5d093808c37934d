#include "Platform/FileEvents/FileEventStream.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

#include "tests/TestSupport/TempDir.hpp"

namespace platform::fileevents {
namespace {

namespace fs = std::filesystem;
namespace Flags = FileEventFlags;

// Collects the batches the stream's thread delivers; the test waits on it.
class Batches {
public:
    FileEventStream::BatchHandler handler() {
        return [this](const std::vector<FileEvent>& batch) {
            std::lock_guard guard(lock_);
            for (const FileEvent& event : batch) flags_[event.path.string()] |= event.flags;
            ++count_;
            changed_.notify_all();
        };
    }

    // The flags gathered for the path once they hold `wanted`. The bound
    // only keeps a broken stream from hanging the suite.
    std::uint32_t waitFor(const fs::path& path, std::uint32_t wanted) {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, std::chrono::seconds(30),
                          [&] { return (flags_[path.string()] & wanted) == wanted; });
        return flags_[path.string()];
    }

    std::uint32_t flags(const fs::path& path) {
        std::lock_guard guard(lock_);
        return flags_[path.string()];
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, std::uint32_t> flags_;
    int count_ = 0;
};

void append(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

TEST(FileEventStream, ReportsFilesCreatedWrittenAndMovedInAtAnyDepth) {
    testsupport::TempDir root;
    fs::create_directories(root / "Lectures");
    testsupport::TempDir elsewhere;
    Batches batches;
    FileEventStream stream(root.path(), batches.handler(), std::chrono::milliseconds(20));
    stream.start();

    append(root / "talk.mp3", "first");
    append(root / "Lectures" / "one.mp3", "x");
    testsupport::writeFile(elsewhere / "moved.m4a", "y");
    fs::rename(elsewhere / "moved.m4a", root / "moved.m4a");

    EXPECT_EQ(batches.waitFor(root / "talk.mp3", Flags::itemCreated | Flags::itemModified | Flags::itemIsFile),
              Flags::itemCreated | Flags::itemModified | Flags::itemIsFile);
    EXPECT_TRUE(batches.waitFor(root / "Lectures" / "one.mp3", Flags::itemCreated) & Flags::itemIsFile);
    EXPECT_EQ(batches.waitFor(root / "moved.m4a", Flags::itemRenamed), Flags::itemRenamed | Flags::itemIsFile);
}

TEST(FileEventStream, WatchesFoldersMadeAfterItStartedAndTheFilesAlreadyInThem) {
    testsupport::TempDir root;
    testsupport::TempDir elsewhere;
    Batches batches;
    FileEventStream stream(root.path(), batches.handler(), std::chrono::milliseconds(20));
    stream.start();

    fs::create_directories(root / "New");
    // A folder moved in whole, its file written before any watch could see it.
    testsupport::writeFile(elsewhere / "Ready" / "inside.mp3", "z");
    fs::rename(elsewhere / "Ready", root / "Ready");

    EXPECT_TRUE(batches.waitFor(root / "New", Flags::itemCreated) & Flags::itemIsDir);
    EXPECT_TRUE(batches.waitFor(root / "Ready" / "inside.mp3", Flags::itemCreated) & Flags::itemIsFile);
    append(root / "New" / "later.mp3", "w");
    EXPECT_TRUE(batches.waitFor(root / "New" / "later.mp3", Flags::itemModified) & Flags::itemCreated);
}

TEST(FileEventStream, AMissingRootCannotBeWatched) {
    testsupport::TempDir root;
    FileEventStream stream(root / "absent", [](const std::vector<FileEvent>&) {});
    try {
        stream.start();
        FAIL() << "a missing folder was watched";
    } catch (const FileEventError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be watched"), std::string::npos);
        EXPECT_NE(error.logDescription().find("absent"), std::string::npos);
    }
    EXPECT_FALSE(stream.isRunning());
}

TEST(FileEventStream, NothingIsDeliveredAfterStop) {
    testsupport::TempDir root;
    Batches batches;
    FileEventStream stream(root.path(), batches.handler(), std::chrono::milliseconds(20));
    stream.start();
    append(root / "before.mp3", "a");
    batches.waitFor(root / "before.mp3", Flags::itemCreated);
    stream.stop();
    append(root / "after.mp3", "b");
    EXPECT_FALSE(stream.isRunning());
    EXPECT_EQ(batches.flags(root / "after.mp3"), 0u);
}

}  // namespace
}  // namespace platform::fileevents
