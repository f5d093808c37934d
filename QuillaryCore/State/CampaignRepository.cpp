// The library side of back-catalogue campaigns: scope counts, the next
// batch, and its numbered release to the queue.
#include <algorithm>

#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/Models/EpisodeStatus.hpp"
#include "QuillaryCore/State/CampaignRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::placeholderList;
using platform::sqlite::Row;
using platform::sqlite::Value;

struct ScopedRow {
    std::string guid;
    std::string pubDate;
    std::string status;
};

// The show's rows in database order, and which of them are in scope.
std::vector<ScopedRow> rowsInScope(platform::sqlite::DatabaseQueue& queue, const std::string& showSlug,
                                   const BackfillPolicy& policy) {
    const std::vector<ScopedRow> rows = queue.read([&](Connection& db) {
        std::vector<ScopedRow> found;
        for (const Row& row :
             db.query("SELECT guid, pub_date, status FROM episodes WHERE show_slug = ?", {Value(showSlug)})) {
            found.push_back({row.text("guid"), row.optionalText("pub_date").value_or(""), row.text("status")});
        }
        return found;
    });
    std::vector<GuidAndDate> pairs;
    for (const ScopedRow& row : rows) pairs.emplace_back(row.guid, row.pubDate);
    const std::set<std::string> inScope = policy.inScopeGuids(pairs);
    std::vector<ScopedRow> scoped;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(scoped),
                 [&](const ScopedRow& row) { return inScope.contains(row.guid); });
    return scoped;
}

}  // namespace

CampaignScopeCounts CampaignRepository::campaignScopeCounts(const std::string& showSlug, const BackfillPolicy& policy) {
    CampaignScopeCounts counts;
    for (const ScopedRow& row : rowsInScope(queue(), showSlug, policy)) {
        ++counts.totalInScope;
        const auto status = episodeStatusFromRawValue(row.status);
        if (status == EpisodeStatus::deferred) ++counts.deferredInScope;
        if (status == EpisodeStatus::done) ++counts.transcribedInScope;
    }
    return counts;
}

std::int64_t CampaignRepository::campaignInFlightCount(const std::string& showSlug) {
    return queue().read([&](Connection& db) {
        return db
            .queryOne(
                "SELECT COUNT(*) AS n FROM episodes WHERE show_slug = ? AND status IN "
                "('pending', 'downloading', 'downloaded', 'transcribing')",
                {Value(showSlug)})
            ->integer("n");
    });
}

std::vector<std::string> CampaignRepository::oldestDeferredInScope(const std::string& showSlug,
                                                                   const BackfillPolicy& policy, std::int64_t limit) {
    if (limit < 1) return {};
    std::vector<ScopedRow> deferred;
    for (ScopedRow& row : rowsInScope(queue(), showSlug, policy)) {
        if (episodeStatusFromRawValue(row.status) == EpisodeStatus::deferred) deferred.push_back(std::move(row));
    }
    std::stable_sort(deferred.begin(), deferred.end(),
                     [](const ScopedRow& a, const ScopedRow& b) { return a.pubDate < b.pubDate; });
    std::vector<std::string> guids;
    for (std::size_t i = 0; i < deferred.size() && static_cast<std::int64_t>(i) < limit; ++i) {
        guids.push_back(deferred[i].guid);
    }
    return guids;
}

std::map<std::string, std::string> CampaignRepository::pubDates(const std::vector<std::string>& guids) {
    if (guids.empty()) return {};
    std::vector<Value> values(guids.begin(), guids.end());
    return queue().read([&](Connection& db) {
        std::map<std::string, std::string> dates;
        for (const Row& row : db.query(fmt::format("SELECT guid, pub_date FROM episodes WHERE guid IN ({})",
                                                   placeholderList(guids.size())),
                                       values)) {
            dates[row.text("guid")] = row.optionalText("pub_date").value_or("");
        }
        return dates;
    });
}

std::int64_t CampaignRepository::nextBackfillSeqBase() {
    return queue().read([](Connection& db) {
        const auto row = db.queryOne("SELECT MAX(backfill_seq) AS top FROM episodes");
        const auto top = row ? row->optionalInteger("top") : std::nullopt;
        return top ? *top + 1 : 1;
    });
}

std::int64_t CampaignRepository::undeferToComingUp(const std::vector<std::string>& guids,
                                                   const std::map<std::string, std::int64_t>& backfillSeq) {
    std::int64_t released = 0;
    for (const std::string& guid : guids) {
        const auto number = backfillSeq.find(guid);
        const Value seq = number == backfillSeq.end() ? Value(nullptr) : Value(number->second);
        // Status and number in one statement, and only from deferred: an
        // episode the queue took in the meantime keeps its status.
        released += queue().write([&](Connection& db) {
            return db.execute(
                "UPDATE episodes SET status = 'pending', backfill_seq = COALESCE(?, backfill_seq) "
                "WHERE guid = ? AND status = 'deferred'",
                {seq, Value(guid)});
        });
    }
    if (!guids.empty()) {
        LogContext context{{"enqueued", std::to_string(released)}, {"withSeq", std::to_string(backfillSeq.size())}};
        if (released < static_cast<std::int64_t>(guids.size())) {
            context.emplace_back("skipped", std::to_string(static_cast<std::int64_t>(guids.size()) - released));
        }
        Log::info("Backfill", "Backfill: campaign advanced", context);
    }
    return released;
}

}  // namespace quillary
