#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "QuillaryCore/Pipeline/FeedIngestor.hpp"

namespace testsupport {

// The FeedIngestorError a poll throws; a test failure when it throws none.
inline quillary::FeedIngestorError pollError(const std::function<void()>& poll) {
    try {
        poll();
    } catch (const quillary::FeedIngestorError& error) {
        return error;
    }
    ADD_FAILURE() << "the poll did not throw FeedIngestorError";
    return quillary::FeedIngestorError::showDisabled();
}

}  // namespace testsupport
