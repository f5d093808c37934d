#include "tests/TestSupport/TestHome.hpp"

#include <cstdlib>
#include <string>

namespace testsupport {

std::filesystem::path installTemporaryHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillary-home-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    // A runtime folder is private to its user, as the session gives it.
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    // No session bus: nothing a test does can reach the user's real keyring.
    // A test that starts its own private bus finds that bus's address here.
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("QUILLARY_TEST_SESSION_BUS", bus, 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "run/no-bus").string()).c_str(), 1);
    return home;
}

}  // namespace testsupport
