#include "QuillaryCore/Instagram/InstagramConsent.hpp"
#include "QuillaryCore/Text/TimeText.hpp"

#include <gtest/gtest.h>

#include "tests/QuillaryCore/State/StateStoreFixture.hpp"

using namespace quillary;

namespace {

std::chrono::system_clock::time_point at(const char* text) {
    return *TimeText::parse(text, TimeText::Accept::zonedWholeSeconds);
}

class InstagramConsentTest : public statetest::StateStoreTest {};

}  // namespace

TEST_F(InstagramConsentTest, TheFirstAcceptanceStays) {
    InstagramConsent consent(store);
    EXPECT_FALSE(consent.isAccepted());
    EXPECT_EQ(consent.acceptedAt(), std::nullopt);

    consent.accept(at("2024-05-01T12:00:00Z") + std::chrono::milliseconds(750));
    consent.accept(at("2025-01-01T00:00:00Z"));
    EXPECT_TRUE(consent.isAccepted());
    EXPECT_EQ(store.meta().metaValue(InstagramConsent::metaKey), "2024-05-01T12:00:00Z");
    EXPECT_EQ(InstagramConsent(store).acceptedAt(), at("2024-05-01T12:00:00Z"));
}

TEST_F(InstagramConsentTest, ReadsStoredValuesCarefully) {
    InstagramConsent consent(store);
    store.meta().setMeta(InstagramConsent::metaKey, "");
    EXPECT_FALSE(consent.isAccepted());
    consent.accept(at("2024-05-01T12:00:00Z"));
    EXPECT_EQ(consent.acceptedAt(), at("2024-05-01T12:00:00Z"));

    store.meta().setMeta(InstagramConsent::metaKey, "yes");
    EXPECT_TRUE(consent.isAccepted());
    EXPECT_EQ(consent.acceptedAt(), std::nullopt);
}
