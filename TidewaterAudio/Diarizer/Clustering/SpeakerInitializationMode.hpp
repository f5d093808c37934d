#pragma once

namespace tidewater {

// How a list of known speakers meets the records already in the database.
enum class SpeakerInitializationMode { reset, merge, overwrite, skip };

}  // namespace tidewater
