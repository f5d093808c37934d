#pragma once

namespace tidewater {

// A live input stream of the streaming recognisers.
enum class AudioSource { microphone, system };

}  // namespace tidewater
