#include "QuillaryUI/Background/BackgroundModeController.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "QuillaryCore/Diagnostics/LogStore.hpp"
#include "tests/QuillaryUI/UITestSupport.hpp"

namespace quillary::ui {
namespace {

struct Harness {
    explicit Harness(LoginItemStatus status = LoginItemStatus::notRegistered) {
        auto service = std::make_unique<MockLoginItemService>();
        service->statusToReturn = status;
        loginItem = service.get();
        controller = std::make_unique<BackgroundModeController>(
            std::move(service), [this](ActivationPolicy policy) { policies.push_back(policy); });
    }
    MockLoginItemService* loginItem;
    std::vector<ActivationPolicy> policies;
    std::unique_ptr<BackgroundModeController> controller;
};

TEST(BackgroundModeControllerTest, EveryCombinationSetsTheLoginItemAndThePolicy) {
    using enum ActivationPolicy;
    struct Case {
        bool runInBackground, firstRunComplete, hideDockIcon, windowOpen;
        LoginItemStatus before;
        int registers, unregisters;
        ActivationPolicy policy;
        LoginItemStatus after;
    };
    using S = LoginItemStatus;
    const std::vector<Case> cases{
        {true, true, true, false, S::notRegistered, 1, 0, accessory, S::enabled},
        {true, true, true, true, S::notRegistered, 1, 0, regular, S::enabled},
        {true, true, false, false, S::notRegistered, 1, 0, regular, S::enabled},
        {true, true, true, false, S::enabled, 0, 0, accessory, S::enabled},
        {true, true, false, true, S::requiresApproval, 0, 0, regular, S::requiresApproval},
        {true, true, false, true, S::notFound, 0, 0, regular, S::notFound},
        {true, false, true, false, S::enabled, 0, 1, accessory, S::notRegistered},
        {true, false, true, true, S::enabled, 0, 1, regular, S::notRegistered},
        {true, false, false, false, S::enabled, 0, 1, regular, S::notRegistered},
        {false, true, true, false, S::notRegistered, 0, 1, regular, S::notRegistered},
        {false, false, true, false, S::enabled, 0, 1, regular, S::notRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.runInBackground << c.firstRunComplete << c.hideDockIcon
                                          << c.windowOpen << " before " << int(c.before));
        Harness h(c.before);
        h.controller->apply(c.runInBackground, c.firstRunComplete, c.hideDockIcon, c.windowOpen);
        EXPECT_EQ(h.loginItem->registerCount, c.registers);
        EXPECT_EQ(h.loginItem->unregisterCount, c.unregisters);
        EXPECT_EQ(h.policies, std::vector{c.policy});
        EXPECT_EQ(h.controller->loginStatus(), c.after);
        EXPECT_EQ(h.controller->keepsRunningAfterLastWindow(), c.runInBackground);
    }
}

TEST(BackgroundModeControllerTest, StartsOpenAndRegularWithTheServiceStatus) {
    Harness h;
    EXPECT_EQ(h.controller->loginStatus(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(h.controller->windowOpen());
    EXPECT_FALSE(h.controller->keepsRunningAfterLastWindow());
    EXPECT_EQ(h.controller->activationPolicy(), ActivationPolicy::regular);
    EXPECT_TRUE(h.policies.empty());
}

TEST(BackgroundModeControllerTest, ClosingAndReopeningTheWindowSwitchesThePolicy) {
    Harness h;
    h.controller->apply(true, true, true, true);
    h.controller->windowClosed();
    h.controller->windowOpened();
    EXPECT_EQ(h.policies, (std::vector{ActivationPolicy::regular, ActivationPolicy::accessory, ActivationPolicy::regular}));
    EXPECT_EQ(h.loginItem->registerCount, 1);
}

TEST(BackgroundModeControllerTest, ASkippedOrFailedRegistrationIsLogged) {
    class Refusing : public MockLoginItemService {
    public:
        void registerItem() override { throw std::runtime_error("no autostart folder"); }
        void unregisterItem() override { throw std::runtime_error("entry is read-only"); }
    };
    LogStore::shared().clear();
    BackgroundModeController approval([] {
        auto service = std::make_unique<MockLoginItemService>();
        service->statusToReturn = LoginItemStatus::requiresApproval;
        return service;
    }());
    approval.apply(true, true, false, true);
    BackgroundModeController refusing(std::make_unique<Refusing>());
    refusing.apply(true, true, false, true);
    refusing.apply(false, true, false, true);
    EXPECT_EQ(testing::loggedLines("Automation"),
              (std::vector<std::string>{"Login item register skipped status=requiresApproval",
                                        "Login item register failed error=no autostart folder",
                                        "Login item unregister failed error=entry is read-only"}));
    EXPECT_EQ(refusing.loginStatus(), LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace quillary::ui
