"""The desktop a person would sit at, made for one walk: a fresh home with all
its XDG folders, an X server of its own (Xvfb on a free display), a window
manager, and the program itself with its error output watched."""

import os
import re
import shutil
import subprocess
import tempfile
import time

SCREEN = "1440x900x24"

# What the sanitizers print when they find something; any of it fails the walk.
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: \w+Sanitizer")


def make_home():
    """A temporary home holding every folder the program writes to."""
    home = tempfile.mkdtemp(prefix="quillary-walk-")
    folders = {
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
    }
    for folder in folders.values():
        os.makedirs(folder)
    os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)
    os.makedirs(os.path.join(home, "Documents"))
    with open(os.path.join(folders["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
    return home, folders


def remove_home(home):
    shutil.rmtree(home, ignore_errors=True)


def start_x_server():
    """Xvfb on the first free display; returns the process and ":N"."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as answer:
        number = answer.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start: is the xvfb package installed (scripts/install-deps.sh)?")
    return server, ":" + number


def stop(process):
    """Ends a process this walk started, by its own id."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_window_manager(environment, deadline_seconds=15):
    """openbox, once it has taken the screen (it names itself on the root window)."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + deadline_seconds
    while time.monotonic() < deadline:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=environment,
                               capture_output=True, text=True)
        if "window id" in probe.stdout:
            return manager
        time.sleep(0.1)
    stop(manager)
    raise RuntimeError("openbox did not take the screen within %d s" % deadline_seconds)


class Program:
    """The quillary process with its error output in a file, read as it grows."""

    def __init__(self, executable, environment, log_path):
        self.log_path = log_path
        self._log = open(log_path, "wb")
        self.process = subprocess.Popen([executable], env=environment, stdout=self._log, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode("utf-8", "replace")

    def sanitizer_report(self):
        report = SANITIZER_REPORT.search(self.output())
        return "the program printed a sanitizer report (%s)" % report.group(0) if report else None

    def trouble(self):
        """Why the program can no longer be walked, or None."""
        code = self.process.poll()
        if code is not None:
            return self.sanitizer_report() or "the program ended with exit status %d" % code
        return self.sanitizer_report()

    def stop(self):
        stop(self.process)
        self._log.close()
