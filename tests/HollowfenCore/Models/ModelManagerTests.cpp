#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HollowfenCore/Core/HollowfenCoreError.hpp"
#include "HollowfenCore/Models/ModelManager.hpp"

namespace hollowfen {
namespace {

using Transition = std::pair<ModelState, ModelState>;

// Counts its calls; resolveModels can be held until the test lets it go.
class CountingLoader : public ModelLoader {
public:
    std::optional<std::string> folder;
    std::atomic<int> resolves{0}, loads{0}, prewarms{0}, unloads{0};
    std::atomic<bool> failLoads{false};

    std::optional<std::string> modelFolder() const override { return folder; }
    std::string resolveModels(const ModelDownloader&, const HubProgressHandler&) override {
        ++resolves;
        std::unique_lock guard(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return !held_; });
        return "/models/resolved";
    }
    void load(const std::string&, bool prewarm) override {
        ++(prewarm ? prewarms : loads);
        if (failLoads) throw std::runtime_error("load failed");
    }
    void unload() override { ++unloads; }

    void hold() {
        std::lock_guard guard(lock_);
        held_ = true;
        entered_ = false;
    }
    void waitUntilEntered() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return entered_; });
    }
    void release() {
        std::lock_guard guard(lock_);
        held_ = false;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool entered_ = false;
};

struct Fixture {
    std::shared_ptr<CountingLoader> loader = std::make_shared<CountingLoader>();
    ModelManager manager{loader, std::make_shared<ModelDownloader>("https://hub.invalid", "o/r", std::nullopt, "main", false)};
    std::vector<Transition> transitions;
    Fixture() {
        manager.setModelStateCallback([this](ModelState from, ModelState to) { transitions.emplace_back(from, to); });
    }
};

std::string failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

TEST(HollowfenModelManager, OverlappingEnsureCallsShareOneLoad) {
    Fixture f;
    f.loader->hold();
    std::latch started(4);
    {
        std::vector<std::jthread> callers;
        for (int i = 0; i < 4; ++i) {
            callers.emplace_back([&] {
                started.count_down();
                f.manager.ensureModelsLoaded();
            });
        }
        f.loader->waitUntilEntered();
        started.wait();
        f.loader->release();
    }
    EXPECT_EQ(f.loader->resolves, 1);
    EXPECT_EQ(f.loader->loads, 1);
    EXPECT_TRUE(f.manager.isLoaded());
    f.manager.ensureModelsLoaded();
    EXPECT_EQ(f.loader->loads, 1);
}

TEST(HollowfenModelManager, FailedRunLeavesUnloadedAndTheNextCallStartsAnew) {
    Fixture f;
    f.loader->failLoads = true;
    EXPECT_EQ(failureText([&] { f.manager.ensureModelsLoaded(); }), "load failed");
    EXPECT_EQ(f.manager.modelState(), ModelState::unloaded);
    f.loader->failLoads = false;
    f.manager.ensureModelsLoaded();
    EXPECT_EQ(f.loader->resolves, 2);
    EXPECT_EQ(f.loader->loads, 2);
    EXPECT_TRUE(f.manager.isLoaded());
}

TEST(HollowfenModelManager, ModelFolderSkipsTheDownload) {
    Fixture f;
    f.loader->folder = "/models/here";
    f.manager.downloadModels();
    EXPECT_EQ(f.loader->resolves, 0);
    EXPECT_EQ(f.manager.modelPath(), std::filesystem::path("/models/here"));
    EXPECT_EQ(f.transitions, (std::vector<Transition>{{ModelState::unloaded, ModelState::downloaded}}));
    EXPECT_TRUE(f.manager.isAvailable());
}

TEST(HollowfenModelManager, StateRules) {
    Fixture f;
    f.manager.prewarmModels();
    EXPECT_EQ(f.manager.modelState(), ModelState::prewarmed);
    EXPECT_FALSE(f.manager.isAvailable());
    f.manager.ensureModelsLoaded();
    EXPECT_EQ(f.loader->prewarms, 1);
    EXPECT_EQ(f.loader->loads, 1);
    EXPECT_EQ(failureText([&] { f.manager.prewarmModels(); }), "Cannot prewarm in state: Loaded");
    f.manager.unloadModels();
    EXPECT_EQ(f.loader->unloads, 1);
    EXPECT_EQ(f.manager.modelState(), ModelState::unloaded);
    EXPECT_EQ(f.manager.modelPath(), std::filesystem::path("/models/resolved"));
    const auto seen = f.transitions.size();
    f.manager.unloadModels();
    EXPECT_EQ(f.loader->unloads, 1);
    EXPECT_EQ(f.transitions.size(), seen);
}

TEST(HollowfenModelManager, EnsureDuringADirectDownloadFails) {
    // The path is settled before the state: without one the text names the
    // missing path; with one kept from an earlier run it names the state.
    Fixture f;
    for (const char* expected : {"No model path available. Call downloadModels() first, or provide modelFolder.",
                                 "Cannot load in state: Downloading"}) {
        f.loader->hold();
        std::jthread download([&] { f.manager.downloadModels(); });
        f.loader->waitUntilEntered();
        EXPECT_EQ(failureText([&] { f.manager.ensureModelsLoaded(); }), expected);
        EXPECT_EQ(f.manager.modelState(), ModelState::downloading);
        f.loader->release();
        download.join();
        f.manager.loadModels();
        f.manager.unloadModels();
    }
}

}  // namespace
}  // namespace hollowfen
