#pragma once

#include "QuillaryCore/Models/AutomationStatus.hpp"
#include "QuillaryCore/State/StateStore.hpp"

namespace quillary {

// Writes and reads the automation status under its meta key.
class AutomationStatusReporter {
public:
    explicit AutomationStatusReporter(StateStore store) : store_(std::move(store)) {}

    // One write; the database's error is thrown, unlogged.
    void write(const AutomationStatus& status) const;
    // The stored status, or the default one when none is stored or it does
    // not decode. The database's error is thrown.
    AutomationStatus read() const;

private:
    StateStore store_;
};

}  // namespace quillary
