#include "Platform/AVAudio/FFmpegLog.hpp"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace platform::avaudio {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

FFmpegLog::Sink& currentSink() {
    static FFmpegLog::Sink sink;
    return sink;
}

void forward(void* context, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level()) return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    std::lock_guard lock(sinkMutex());
    if (currentSink()) currentSink()(text);
}

}  // namespace

void FFmpegLog::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(forward);
    });
}

void FFmpegLog::setSink(Sink sink) {
    install();
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

}  // namespace platform::avaudio
