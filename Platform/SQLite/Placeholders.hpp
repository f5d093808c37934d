#pragma once

#include <cstddef>
#include <string>

namespace platform::sqlite {

// "?, ?, ?" for an IN (…) list of `count` bound values.
inline std::string placeholderList(std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "?" : ", ?";
    return list;
}

}  // namespace platform::sqlite
