#include "QuillaryCore/Instagram/IGDiagnostics.hpp"

namespace quillary {
namespace {

bool needsUser(AccountHealthStatus status) {
    return status == AccountHealthStatus::reauthNeeded || status == AccountHealthStatus::suspended;
}

}  // namespace

IGDiagnosticsReport IGDiagnostics::assemble(const std::vector<InstagramAccount>& accounts) {
    IGDiagnosticsReport report;
    for (const InstagramAccount& account : accounts) {
        report.accounts.push_back({account.accountId, rawValue(account.healthStatus), account.lastHealthCheckAt,
                                   account.failedAttempts, account.isActive});
        if (needsUser(account.healthStatus)) report.healthy = false;
    }
    return report;
}

}  // namespace quillary
