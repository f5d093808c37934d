#pragma once

#include <functional>
#include <string>

namespace platform::avaudio {

// FFmpeg's messages never reach stderr: install() points FFmpeg's log at
// setSink's receiver (the application passes its debug log) and drops them
// while none is set. The receiver may be called from any decoding thread.
class FFmpegLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    static void install();
    static void setSink(Sink sink);
};

}  // namespace platform::avaudio
