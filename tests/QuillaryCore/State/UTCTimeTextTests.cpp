#include "QuillaryCore/State/UTCTimeText.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

TEST(UTCTimeText, IsUTCWhateverTheLocalZone) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    // 2024-03-05T07:08:09.123456Z
    const std::chrono::system_clock::time_point time =
        std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours(7) + std::chrono::minutes(8) +
        std::chrono::seconds(9) + std::chrono::microseconds(123456);
    EXPECT_EQ(quillary::utcTimeText(time, false), "2024-03-05T07:08:09Z");
    EXPECT_EQ(quillary::utcTimeText(time, true), "2024-03-05T07:08:09.123Z");
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
