// Back-catalogue deferral: a show's policy applied to the episodes the
// library already knows.
#include <fmt/format.h>

#include "Platform/SQLite/Placeholders.hpp"
#include "QuillaryCore/Models/BackfillSeqAssigner.hpp"
#include "QuillaryCore/Diagnostics/Log.hpp"
#include "QuillaryCore/State/CampaignRepository.hpp"

namespace quillary {
namespace {

using platform::sqlite::Connection;
using platform::sqlite::placeholderList;
using platform::sqlite::Row;
using platform::sqlite::Value;

constexpr const char* kComponent = "Backfill";

// "guid IN (?, ?)" with one parameter per guid; an empty set matches nothing.
std::string guidIn(const std::set<std::string>& guids) {
    return guids.empty() ? "guid IN (NULL)" : fmt::format("guid IN ({})", placeholderList(guids.size()));
}

std::vector<Value> slugAndGuids(const std::string& slug, const std::set<std::string>& guids) {
    std::vector<Value> values{Value(slug)};
    for (const std::string& guid : guids) values.emplace_back(guid);
    return values;
}

std::set<std::string> complement(const std::vector<GuidAndDate>& episodes, const std::set<std::string>& inScope) {
    std::set<std::string> outside;
    for (const auto& episode : episodes) {
        if (!inScope.contains(episode.first)) outside.insert(episode.first);
    }
    return outside;
}

std::vector<std::string> guidsWithStatus(Connection& db, const std::string& slug, const char* status,
                                         const std::set<std::string>& guids) {
    std::vector<Value> values = slugAndGuids(slug, guids);
    values.insert(values.begin() + 1, Value(std::string(status)));
    std::vector<std::string> found;
    for (const Row& row :
         db.query(fmt::format("SELECT guid FROM episodes WHERE show_slug = ? AND status = ? AND {}", guidIn(guids)),
                  values)) {
        found.push_back(row.text("guid"));
    }
    return found;
}

}  // namespace

std::vector<GuidAndDate> CampaignRepository::showGuidsAndDates(const std::string& showSlug) {
    return queue().read([&](Connection& db) {
        std::vector<GuidAndDate> episodes;
        for (const Row& row : db.query("SELECT guid, pub_date FROM episodes WHERE show_slug = ?", {Value(showSlug)})) {
            episodes.emplace_back(row.text("guid"), row.optionalText("pub_date").value_or(""));
        }
        return episodes;
    });
}

BackfillPreview CampaignRepository::backfillPreview(const std::string& showSlug, const BackfillPolicy& policy) {
    const auto episodes = showGuidsAndDates(showSlug);
    const auto inScope = policy.inScopeGuids(episodes);
    const auto outside = complement(episodes, inScope);
    const std::string sql = fmt::format(
        "SELECT (SELECT COUNT(*) FROM episodes WHERE show_slug = ? AND status = 'deferred' AND {}) AS will_queue, "
        "(SELECT COUNT(*) FROM episodes WHERE show_slug = ? AND status = 'pending' AND {}) AS will_defer",
        guidIn(inScope), guidIn(outside));
    std::vector<Value> values = slugAndGuids(showSlug, inScope);
    const std::vector<Value> second = slugAndGuids(showSlug, outside);
    values.insert(values.end(), second.begin(), second.end());
    return queue().read([&](Connection& db) {
        const auto row = db.queryOne(sql, values);
        return BackfillPreview{row->integer("will_queue"), row->integer("will_defer")};
    });
}

BackfillSelection CampaignRepository::selectBackfill(const std::string& showSlug, const BackfillPolicy& policy) {
    const auto episodes = showGuidsAndDates(showSlug);
    const auto inScope = policy.inScopeGuids(episodes);
    const auto outside = complement(episodes, inScope);
    BackfillSelection selection;
    selection.toQueue =
        queue().read([&](Connection& db) { return guidsWithStatus(db, showSlug, "deferred", inScope); });
    selection.toDefer = queue().read([&](Connection& db) { return guidsWithStatus(db, showSlug, "pending", outside); });
    return selection;
}

BackfillOutcome CampaignRepository::applyBackfill(const std::string& showSlug, const BackfillPolicy& policy,
                                                  const std::string& backfillOrder) {
    return applyBackfill(showSlug, policy, backfillOrder, selectBackfill(showSlug, policy));
}

BackfillOutcome CampaignRepository::applyBackfill(const std::string& showSlug, const BackfillPolicy& policy,
                                                  const std::string& backfillOrder,
                                                  const BackfillSelection& selection) {
    BackfillOutcome outcome;
    if (!selection.toQueue.empty()) {
        std::map<std::string, std::string> dates;
        try {
            dates = pubDates(selection.toQueue);
        } catch (const platform::Error&) {
            // Numbered without dates: every date counts as empty.
        }
        std::int64_t base = 1;
        try {
            base = nextBackfillSeqBase();
        } catch (const platform::Error&) {
            base = 1;
        }
        std::vector<GuidAndDate> pairs;
        for (const std::string& guid : selection.toQueue) pairs.emplace_back(guid, dates[guid]);
        outcome.queued = undeferToComingUp(selection.toQueue, BackfillSeqAssigner::assign(pairs, backfillOrder, base));
    }
    for (const std::string& guid : selection.toDefer) {
        if (episodes_.setStatusIf(guid, EpisodeStatus::pending, EpisodeStatus::deferred).changed) ++outcome.deferred;
    }
    Log::info(kComponent, "Backfill applied",
              {{"show", showSlug},
               {"mode", std::string(rawValue(policy.mode))},
               {"order", backfillOrder},
               {"queued", std::to_string(outcome.queued)},
               {"deferred", std::to_string(outcome.deferred)}});
    if (selection.toQueue.empty() && selection.toDefer.empty()) {
        try {
            const std::int64_t rows = queue().read([&](Connection& db) {
                return db.queryOne("SELECT COUNT(*) AS n FROM episodes WHERE show_slug = ?", {Value(showSlug)})
                    ->integer("n");
            });
            if (rows == 0) {
                Log::warn(kComponent, "Backfill queued nothing — the show has no episodes yet (feed not polled?)",
                          {{"show", showSlug}, {"mode", std::string(rawValue(policy.mode))}});
            }
        } catch (const platform::Error&) {
            return {};
        }
    }
    return outcome;
}

std::vector<std::string> CampaignRepository::pendingGuids(const std::string& showSlug) {
    return queue().read([&](Connection& db) {
        std::vector<std::string> guids;
        for (const Row& row : db.query("SELECT guid FROM episodes WHERE show_slug = ? AND status = 'pending' "
                                       "ORDER BY pub_date DESC",
                                       {Value(showSlug)})) {
            guids.push_back(row.text("guid"));
        }
        return guids;
    });
}

}  // namespace quillary
