#pragma once

#include <cstdint>
#include <string>

namespace tidewater {

// One file of a repository listing.
struct RemoteFile {
    // From the repository root, as the hub lists it.
    std::string path;
    // −1 when the listing gave no integer size.
    std::int64_t size = -1;
    bool operator==(const RemoteFile&) const = default;
};

}  // namespace tidewater
