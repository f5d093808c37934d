#include "QuillaryCore/Instagram/IGDiagnosticsReport.hpp"

#include <fmt/format.h>

namespace quillary {
namespace {

constexpr const char* kMiddleDot = "\xC2\xB7";  // U+00B7
constexpr const char* kEmDash = "\xE2\x80\x94";  // U+2014

std::string lineText(const IGDiagnosticsReport::AccountLine& line) {
    return fmt::format("  {} {}  status={}  active={}  failedAttempts={}  lastCheck={}",
                       line.status == "ok" ? kMiddleDot : "!", line.accountId, line.status,
                       line.isActive ? "true" : "false", line.failedAttempts, line.lastCheck.value_or(kEmDash));
}

}  // namespace

std::string IGDiagnosticsReport::summary() const {
    if (accounts.empty()) return "Instagram: no accounts in the pool.";
    std::string text = fmt::format("Instagram account pool ({} account(s)) {} {}:", accounts.size(), kEmDash,
                                   healthy ? "healthy" : "ATTENTION NEEDED");
    for (const AccountLine& line : accounts) text += "\n" + lineText(line);
    return text;
}

}  // namespace quillary
