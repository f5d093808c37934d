#pragma once

#include <string>

namespace testsupport {

// For tests of the real Secret Service, never the user's keyring: the test
// runs again in a child process inside a private D-Bus session with its own
// unlocked GNOME Keyring. In the parent, runInPrivateKeyring starts that
// child for the named test and answers its exit code (0 when it passed);
// in the child, insidePrivateKeyring is true and the session bus points at
// the private daemon.
bool insidePrivateKeyring();
bool privateKeyringAvailable();
int runInPrivateKeyring(const std::string& testName);

}  // namespace testsupport
