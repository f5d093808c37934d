#include "QuillaryUI/Navigation/SampleData.hpp"

#include <cctype>

#include <fmt/format.h>

namespace quillary::ui::SampleCatalog {
namespace {

struct EpisodeRow {
    const char* title;
    const char* pubDate;
    const char* status;
    std::int64_t durationSec;
    std::optional<std::int64_t> wordCount;
    const char* errorText;
};

struct ShowRow {
    const char* title;
    // The guids' middle part.
    const char* key;
    Category category;
    AvatarColors avatarColors;
    std::vector<EpisodeRow> episodes;
};

AvatarColors rgb(double r1, double g1, double b1, double r2, double g2, double b2) {
    return {QColor::fromRgbF(float(r1), float(g1), float(b1)), QColor::fromRgbF(float(r2), float(g2), float(b2))};
}

std::vector<ShowRow> showRows() {
    using C = Category;
    return {
        {"Market Hours", "mh", C::business, rgb(0, 0.48, 1, 0.03, 0.39, 0.63),
         {{"Reading the rate decision", "2026-06-28", "done", 4620, 8950, nullptr},
          {"What earnings season taught us", "2026-06-21", "done", 3960, 7410, nullptr},
          {"Inside a supply-chain squeeze", "2026-06-14", "transcribing", 5100, std::nullopt, nullptr},
          {"The case for boring index funds", "2026-06-07", "pending", 4320, std::nullopt, nullptr}}},
        {"Founder Files", "ff", C::business, rgb(0.16, 0.8, 0.25, 0.12, 0.48, 0.22),
         {{"Bootstrapping past the first year", "2026-06-27", "done", 2760, 5320, nullptr},
          {"Hiring your first ten", "2026-06-20", "pending", 3120, std::nullopt, nullptr},
          {"When to walk away", "2026-06-13", "failed", 2940, std::nullopt, "Demo: download timed out (sample data)"}}},
        {"Small Ledger", "sl", C::business, rgb(1, 0.6, 0, 0.8, 0.4, 0),
         {{"Cash flow for the corner shop", "2026-06-25", "done", 3480, 6640, nullptr},
          {"Pricing without fear", "2026-06-18", "transcribing", 3900, std::nullopt, nullptr},
          {"Taxes, plainly explained", "2026-06-11", "pending", 3300, std::nullopt, nullptr}}},
        {"Mind Matters", "mm", C::psychology, rgb(0.36, 0.42, 0.94, 0.23, 0.28, 0.77),
         {{"Why we procrastinate", "2026-06-29", "done", 3600, 6980, nullptr},
          {"The science of a good night's sleep", "2026-06-22", "done", 3240, 6120, nullptr},
          {"Memory and the stories we tell", "2026-06-15", "transcribing", 2880, std::nullopt, nullptr},
          {"Attention in a noisy world", "2026-06-08", "pending", 3060, std::nullopt, nullptr}}},
        {"The Quiet Brain", "qb", C::psychology, rgb(0.85, 0.22, 0.6, 0.55, 0.15, 0.8),
         {{"Introverts at work", "2026-06-26", "done", 2700, 5180, nullptr},
          {"Calm under pressure", "2026-06-19", "pending", 2940, std::nullopt, nullptr},
          {"Learning to be bored", "2026-06-12", "failed", 2580, std::nullopt,
           "Demo: audio file unavailable (sample data)"}}},
        {"Habit Lab", "hl", C::psychology, rgb(0.2, 0.78, 0.89, 0.1, 0.5, 0.65),
         {{"Small steps, big changes", "2026-06-24", "done", 2160, 4260, nullptr},
          {"Breaking the phone habit", "2026-06-17", "transcribing", 2400, std::nullopt, nullptr},
          {"Morning routines tested", "2026-06-10", "pending", 2040, std::nullopt, nullptr}}},
        {"Final Whistle", "fw", C::sport, rgb(1, 0.23, 0.19, 0.77, 0.24, 0.19),
         {{"Derby day debrief", "2026-06-30", "done", 4080, 7760, nullptr},
          {"The art of the late winner", "2026-06-23", "done", 3720, 7020, nullptr},
          {"Transfer window verdicts", "2026-06-16", "pending", 3540, std::nullopt, nullptr}}},
        {"Long Run Radio", "lrr", C::sport, rgb(0.56, 0.35, 0.97, 0.38, 0.22, 0.72),
         {{"Training for your first marathon", "2026-06-28", "done", 3300, 6240, nullptr},
          {"Fuel, pace and the wall", "2026-06-21", "transcribing", 3180, std::nullopt, nullptr},
          {"Recovery weeks matter", "2026-06-14", "pending", 2880, std::nullopt, nullptr}}},
        {"Court Side", "cs", C::sport, rgb(1, 0.58, 0, 0.72, 0.48, 0.09),
         {{"Serve and volley returns", "2026-06-27", "done", 2520, 4820, nullptr},
          {"Inside the final set", "2026-06-20", "pending", 2700, std::nullopt, nullptr},
          {"Rising stars to watch", "2026-06-13", "failed", 3060, std::nullopt,
           "Demo: rate limited by source (sample data)"}}},
    };
}

std::string slugOf(const std::string& title) {
    std::string slug;
    for (char c : title) {
        if (c == ' ') slug += '-';
        else slug += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return slug;
}

DemoShow showOf(const ShowRow& row) {
    DemoShow show{slugOf(row.title), row.title, row.category, row.avatarColors, {}};
    int number = 0;
    for (const EpisodeRow& episode : row.episodes) {
        const bool done = std::string_view(episode.status) == "done";
        show.episodes.push_back({fmt::format("demo-{}-{:03}", row.key, ++number), episode.title, episode.pubDate,
                                 episode.status, episode.durationSec, episode.wordCount,
                                 done ? std::optional<std::string>("en") : std::nullopt,
                                 episode.errorText ? std::optional<std::string>(episode.errorText) : std::nullopt});
    }
    return show;
}

}  // namespace

std::string_view rawValue(Category category) {
    switch (category) {
        case Category::business: return "Business";
        case Category::psychology: return "Psychology";
        case Category::sport: return "Sport";
    }
    return "Business";
}

std::optional<Category> categoryFromRawValue(std::string_view text) {
    for (Category category : {Category::business, Category::psychology, Category::sport})
        if (rawValue(category) == text) return category;
    return std::nullopt;
}

const std::vector<DemoShow>& shows() {
    static const std::vector<DemoShow> built = [] {
        std::vector<DemoShow> all;
        for (const ShowRow& row : showRows()) all.push_back(showOf(row));
        return all;
    }();
    return built;
}

std::vector<Entry> allEpisodes() {
    std::vector<Entry> entries;
    for (const DemoShow& show : shows())
        for (const DemoEpisode& episode : show.episodes) entries.push_back({show, episode});
    return entries;
}

}  // namespace quillary::ui::SampleCatalog
