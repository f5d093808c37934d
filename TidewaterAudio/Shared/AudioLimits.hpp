#pragma once

namespace tidewater {

// The longest audio file the toolkit decodes: a day. Longer streams come
// from damaged or hostile media and would fill memory or the disk.
inline constexpr double maximumAudioFileSeconds = 24.0 * 3600.0;

}  // namespace tidewater
