#include "tests/TestSupport/PrivateKeyring.hpp"

#include <cstdlib>
#include <filesystem>

namespace testsupport {
namespace {

bool haveProgram(const char* name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
        if (std::filesystem::exists(std::filesystem::path(folder) / name)) return true;
    }
    return false;
}

}  // namespace

bool insidePrivateKeyring() {
    if (std::getenv("QUILLARY_PRIVATE_KEYRING") == nullptr) return false;
    // The test main pointed the bus at nothing and kept the private one
    // aside; without it every keyring call fails, and so does the test.
    if (const char* privateBus = std::getenv("QUILLARY_TEST_SESSION_BUS")) {
        setenv("DBUS_SESSION_BUS_ADDRESS", privateBus, 1);
    }
    return true;
}

bool privateKeyringAvailable() { return haveProgram("dbus-run-session") && haveProgram("gnome-keyring-daemon"); }

int runInPrivateKeyring(const std::string& testName) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        "unset DBUS_SESSION_BUS_ADDRESS; QUILLARY_PRIVATE_KEYRING=1 dbus-run-session -- sh -c "
        "'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 && "
        "exec \"$0\" --gtest_filter=\"$1\"' '" +
        self + "' '" + testName + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

}  // namespace testsupport
