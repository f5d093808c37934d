#include "QuillaryCore/Transcription/TranscriptFormat.hpp"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "Platform/Unicode/Regex.hpp"
#include "QuillaryCore/Models/ShowSourceKind.hpp"
#include "QuillaryCore/Text/StringPieces.hpp"
#include "QuillaryCore/Text/TimeText.hpp"
#include "QuillaryCore/Transcription/FrontMatterValue.hpp"

namespace quillary::TranscriptFormat {
namespace {

constexpr std::string_view kYouTubeShortLinkBase = "https://youtu.be/";

bool startsWithBytes(const std::vector<std::uint8_t>& bytes, std::string_view prefix, size_t at = 0) {
    if (bytes.size() < at + prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "yyyy-MM-dd", strictly, as a day number.
std::optional<std::int64_t> parseDay(std::string_view text) {
    auto digits = [&](size_t from, size_t count) -> std::optional<int> {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = digits(0, 4);
    auto month = digits(5, 2);
    auto day = digits(8, 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int monthLength = kDaysInMonth[*month - 1] + (*month == 2 && isLeapYear(*year) ? 1 : 0);
    if (*day > monthLength) return std::nullopt;
    return daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
}

std::int64_t utcDayNumber(Clock::time_point time) {
    std::time_t whole = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    return daysFromCivil(utc.tm_year + 1900, static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday));
}

bool isAllAsciiDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string trimTrailingLineFeeds(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

std::int64_t whisperTimeoutSeconds(std::int64_t fileSizeBytes) {
    const double sizeMiB = static_cast<double>(fileSizeBytes) / 1'048'576.0;
    const auto raw = static_cast<std::int64_t>(sizeMiB * 90.0) + 120;
    return std::max<std::int64_t>(raw, 1800);
}

bool isWhisperNativeAudio(const std::vector<std::uint8_t>& headerBytes) {
    if (headerBytes.size() < 4) return false;
    if (startsWithBytes(headerBytes, "RIFF")) return startsWithBytes(headerBytes, "WAVE", 8);
    if (startsWithBytes(headerBytes, "ID3")) return true;
    if (startsWithBytes(headerBytes, "fLaC")) return true;
    return headerBytes[0] == 0xFF && (headerBytes[1] == 0xFB || headerBytes[1] == 0xF3 || headerBytes[1] == 0xF2);
}

std::optional<std::string> parseDetectedLanguage(std::string_view engineOutput) {
    if (engineOutput.empty()) return std::nullopt;
    try {
        static const platform::unicode::Regex pattern(R"(auto-detected language:\s*([a-z]{2,3}))");
        auto match = pattern.firstMatch(engineOutput);
        if (!match || match->groups.size() < 2) return std::nullopt;
        return match->groups[1];
    } catch (const platform::unicode::RegexError&) {
        return std::nullopt;
    }
}

std::string frontmatter(const std::map<std::string, std::string>& meta,
                        const std::optional<std::map<std::string, std::string>>& engine,
                        const std::optional<std::string>& detectedLanguage,
                        const std::optional<std::string>& transcribedAt, const KeyValuePairs& extra) {
    std::vector<std::string> lines = {"---"};
    auto addLine = [&](std::string_view key, std::string_view value) {
        lines.push_back(fmt::format("{}: {}", key, FrontMatterValue::quoted(value)));
    };
    for (const char* key : {"guid", "show_slug", "title", "pub_date", "mp3_url"}) {
        auto found = meta.find(key);
        addLine(key, found == meta.end() ? std::string() : found->second);
    }
    bool hasTime = transcribedAt && !transcribedAt->empty();
    addLine("transcribed_at", hasTime ? *transcribedAt : TimeText::utcMilliseconds(Clock::now()));
    if (detectedLanguage && !detectedLanguage->empty()) addLine("detected_language", *detectedLanguage);
    if (engine) {
        for (const char* key : {"whisper_version", "whisper_model", "model_sha256"}) {
            auto found = engine->find(key);
            if (found != engine->end() && !found->second.empty()) addLine(key, found->second);
        }
    }
    for (const auto& [key, value] : extra) addLine(key, FrontMatterValue::text(value));
    lines.push_back("---");
    return StringPieces::join(lines, "\n") + "\n\n";
}

std::string banner(std::string_view pubDate, Clock::time_point now) {
    if (pubDate.size() < 10) return {};
    std::string_view dayText = pubDate.substr(0, 10);
    auto day = parseDay(dayText);
    if (!day) return {};
    const std::int64_t age = utcDayNumber(now) - *day;
    std::string text = fmt::format("> [!info] Episode vom {} (vor {} Tagen)\n", dayText, age);
    if (age > 365) {
        text += "> [!warning] \u26A0 Stale: Folge ist \u00E4lter als 1 Jahr(e) \u2014 zeitkritische Aussagen pr\u00FCfen.\n";
    }
    return text + "\n";
}

std::string renderEpisodeMarkdown(std::string_view showSlug, std::string_view title, std::string_view srtText,
                                  std::string_view source, const std::optional<std::string>& youtubeID,
                                  const std::optional<std::string>& channelID,
                                  const std::optional<std::string>& transcriptSource, std::string_view pubDate,
                                  Clock::time_point now, const KeyValuePairs& extra) {
    auto line = [](std::string_view key, std::string_view value) {
        return fmt::format("{}: {}", key, FrontMatterValue::plainOrQuoted(value));
    };
    const bool isYouTube = source == rawValue(ShowSourceKind::youtube);
    const bool hasVideo = isYouTube && youtubeID && !youtubeID->empty();
    const std::string shortLink = hasVideo ? std::string(kYouTubeShortLinkBase) + *youtubeID : std::string();
    std::vector<std::string> header = {"---", line("show_slug", showSlug), line("title", title), line("source", source)};
    if (isYouTube) {
        if (hasVideo) {
            header.push_back(line("youtube_id", *youtubeID));
            header.push_back(line("youtube_url", shortLink));
        }
        if (channelID && !channelID->empty()) header.push_back(line("channel_id", *channelID));
        if (transcriptSource && !transcriptSource->empty()) header.push_back(line("transcript_source", *transcriptSource));
    }
    for (const auto& [key, value] : extra) {
        header.push_back(fmt::format("{}: {}", key, FrontMatterValue::plainOrQuotedScalar(value)));
    }
    header.push_back("---");

    std::vector<std::string> body;
    if (hasVideo) {
        body.push_back("[Watch on YouTube](" + shortLink + ")");
        body.emplace_back();
    }
    std::string bannerText = banner(pubDate, now);
    if (!bannerText.empty()) body.push_back(trimTrailingLineFeeds(bannerText));
    body.push_back(srtToPlainText(srtText));
    return StringPieces::join(header, "\n") + "\n\n" + StringPieces::join(body, "\n") + "\n";
}

std::string srtToPlainText(std::string_view srt) {
    std::vector<std::string> kept;
    for (const std::string& raw : StringPieces::split(srt, "\n")) {
        std::string line = StringPieces::trim(raw, StringPieces::kBlanksTabsAndCR);
        if (line.empty() || isAllAsciiDigits(line) || line.find("-->") != std::string::npos) continue;
        kept.push_back(std::move(line));
    }
    return StringPieces::join(kept, "\n");
}

std::string txtFromMarkdown(std::string_view markdown) {
    std::string body(markdown);
    if (body.starts_with("---")) {
        auto pieces = StringPieces::split(body, "\n---");
        if (pieces.size() >= 2) {
            pieces.erase(pieces.begin());
            body = StringPieces::join(pieces, "\n---");
        }
    }
    std::vector<std::string> kept;
    for (const std::string& raw : StringPieces::split(body, "\n")) {
        std::string line = StringPieces::trim(raw, StringPieces::kBlanksAndTabs);
        if (line.empty() || line.front() == '#' || line.front() == '>') continue;
        kept.push_back(std::move(line));
    }
    return StringPieces::join(kept, "\n") + "\n";
}

}  // namespace quillary::TranscriptFormat
