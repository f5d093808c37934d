#include "QuillaryCore/Instagram/InstagramMediaRouter.hpp"

#include <gtest/gtest.h>

using namespace quillary;

TEST(InstagramMediaRouter, RoutesByMediaType) {
    using Route = InstagramMediaRoute;
    struct Case {
        std::optional<std::string> mediaType;
        bool hasMedia;
        Route route;
    };
    const Case cases[] = {
        {std::nullopt, false, Route::captionOnly}, {std::nullopt, true, Route::ocr},
        {"video", false, Route::transcribe},       {"Video", true, Route::transcribe},
        {"image", false, Route::ocr},              {"IMAGE", true, Route::ocr},
        {"GraphSidecar", false, Route::both},      {"graphsidecar", true, Route::both},
        {"carousel", false, Route::captionOnly},   {"carousel", true, Route::ocr},
        {"", false, Route::captionOnly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstagramMediaRouter::route(c.mediaType, c.hasMedia), c.route)
            << c.mediaType.value_or("(none)") << " " << c.hasMedia;
    }
}
