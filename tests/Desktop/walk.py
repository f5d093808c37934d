#!/usr/bin/python3
"""The desktop walk: the built quillary on a desktop of its own, met the way
a person meets it, one leg after another, with a screenshot after every step.

Usage: walk.py --quillary EXE --local-copy-helper EXE --source-dir DIR --screenshots DIR

The walk makes a fresh home and an X server, then runs itself again inside
a private session bus (dbus-run-session), where the accessibility bus lives.
Each later screen issue adds its own leg below, in the order a person would
go."""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import desktop  # noqa: E402
import library_setup  # noqa: E402

FIRST_WINDOW_SECONDS = 60
# The recording's transcription is work, not a widget appearing: it has longer.
TRANSCRIBE_SECONDS = 60
SIDEBAR = ["Library", "Watchlist", "Shows", "Queue", "Add", "Status", "Help", "Settings"]
FAILURE_REPORT = "failure.txt"
MENUS = {"File": "Add Source", "Edit": "Find…", "Go": "Command Palette…", "Queue": "Start"}


# ---- legs of the first launch: an empty data folder
def main_window(walk):
    """The main window itself: no first-run card or sheet over it."""
    walk.expect_on_top("push button", "Library", seconds=FIRST_WINDOW_SECONDS)
    walk.shot("01-main-window")


def every_sidebar_item(walk):
    for number, item in enumerate(SIDEBAR, start=2):
        walk.click("push button", item)
        walk.expect("filler", item)
        walk.shot("%02d-sidebar-%s" % (number, item.lower()))


def menus(walk):
    for number, (menu, first_item) in enumerate(MENUS.items(), start=10):
        walk.click("menu item", menu)
        walk.expect("menu item", first_item)
        walk.shot("%02d-menu-%s" % (number, menu.lower()))
        walk.key("Escape")
        walk.expect_gone("menu item", first_item)


def command_palette(walk):
    walk.click("push button", "Library")
    walk.key("ctrl+k")
    walk.expect("text", "Command palette search")
    walk.type("Queue")
    walk.shot("14-palette")
    walk.key("Return")
    walk.expect("filler", "Queue")
    walk.shot("15-palette-queue")


def quit_program(walk):
    walk.key("ctrl+q")
    walk.expect_exit()


FIRST_LAUNCH = [main_window, every_sidebar_item, menus, command_palette, quit_program]


def containing(text):
    def check(name):
        return text in name
    check.__doc__ = "containing %r" % text
    return check


# ---- legs of the second launch: settings, a downloaded model and a recording
def import_recording(walk):
    walk.expect("push button", "Library", seconds=FIRST_WINDOW_SECONDS)
    walk.click("menu item", "File")
    walk.click("menu item", "Import Local File(s)…")
    walk.expect("filler", "Add")
    walk.shot("16-add")
    walk.click("push button", "Choose…", within=("filler", "Files"))
    walk.expect("dialog", "Choose Files to Import")
    walk.type(walk.recording)
    walk.shot("17-file-dialog")
    walk.key("Return")
    walk.expect("push button", os.path.basename(walk.recording) + ", Audio")
    walk.shot("18-staged")
    walk.click("push button", "Transcribe 1")
    walk.expect("filler", "Queue")
    walk.expect("label", library_setup.RECORDING_TITLE, within=("filler", "Queue"))
    walk.shot("19-queued")


def recording_transcribed(walk):
    """A finished one-off opens its transcript in the Library; a failed one the Status tab."""
    walk.wait_for("the Library, where the finished transcript opens",
                  lambda: walk.find("filler", "Library") or walk.fail_if_found("filler", "Status"),
                  seconds=TRANSCRIBE_SECONDS)
    walk.shot("20-transcribed")
    folder = library_setup.library_folder(walk.home)
    transcripts = glob.glob(os.path.join(folder, "**", "*.md"), recursive=True)
    if not transcripts:
        walk.fail("no .md transcript in %s" % folder)
    with open(transcripts[0], encoding="utf-8") as transcript:
        if library_setup.TRANSCRIPT not in transcript.read():
            walk.fail("%s does not hold the spoken line %r" % (transcripts[0], library_setup.TRANSCRIPT))
    # The queue lists only work still to do: the finished recording has left it.
    walk.click("push button", containing("Queue"))
    walk.expect("label", "Queue is empty", within=("filler", "Queue"))
    walk.shot("21-queue-empty")


SECOND_LAUNCH = [import_recording, recording_transcribed, quit_program]


def launch(arguments, environment, name, legs, recording=None):
    """One run of the program, walked leg by leg."""
    from gestures import Gestures, StepFailed  # the accessibility library finds its bus on import

    program = desktop.Program(arguments.quillary, environment, os.path.join(arguments.screenshots, name + ".log"))
    try:
        walk = Gestures(program, environment, arguments.screenshots)
        walk.recording = recording
        walk.home = environment["HOME"]
        for leg in legs:
            walk.leg = leg.__name__
            leg(walk)
    except StepFailed as failure:
        raise StepFailed("%s\nThe program's last output:\n%s" % (failure, program.output()[-3000:])) from None
    finally:
        program.stop()
        # The program's own log, for whoever reads a failure.
        log = os.path.join(environment["XDG_CACHE_HOME"], "Quillary", "logs", "quillary.log")
        if os.path.exists(log):
            shutil.copy(log, os.path.join(arguments.screenshots, name + "-quillary.log"))


def walk_session(arguments):
    """Inside the session bus: the window manager, then the program's launches."""
    from gestures import StepFailed, start_accessibility_bus

    environment = dict(os.environ)
    environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    environment["QT_QPA_PLATFORM"] = "xcb"
    manager = desktop.start_window_manager(environment)
    try:
        start_accessibility_bus()
        launch(arguments, environment, "first-launch", FIRST_LAUNCH)
        home = environment["HOME"]
        library_setup.write_settings(environment)
        library_setup.install_whisper_model(home, arguments.source_dir, arguments.local_copy_helper)
        recording = library_setup.speak_recording(home)
        launch(arguments, environment, "second-launch", SECOND_LAUNCH, recording=recording)
        return 0
    except StepFailed as failure:
        with open(os.path.join(arguments.screenshots, FAILURE_REPORT), "w") as report:
            report.write(str(failure) + "\n")
        return 1
    finally:
        desktop.stop(manager)


def walk_desktop(arguments):
    """Outside: a fresh home and an X server, then the session inside them."""
    shutil.rmtree(arguments.screenshots, ignore_errors=True)
    os.makedirs(arguments.screenshots)
    home, folders = desktop.make_home()
    server, display = desktop.start_x_server()
    try:
        environment = {name: value for name, value in os.environ.items() if not name.startswith(("XDG_", "DBUS_"))}
        environment.update(folders)
        environment.update({"HOME": home, "DISPLAY": display})
        # The bus daemons talk on their standard output and error; their lines
        # go to a file of their own, a failure's report to another.
        with open(os.path.join(arguments.screenshots, "session.log"), "w") as session_log:
            session = subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                                      "--in-session", *sys.argv[1:]], env=environment, stdout=session_log,
                                     stderr=subprocess.STDOUT)
        failure = os.path.join(arguments.screenshots, FAILURE_REPORT)
        if os.path.exists(failure):
            with open(failure) as report:
                print(report.read())
        return session.returncode
    finally:
        desktop.stop(server)
        desktop.remove_home(home)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quillary", required=True)
    parser.add_argument("--local-copy-helper", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--screenshots", required=True)
    parser.add_argument("--in-session", action="store_true")
    arguments = parser.parse_args()
    started = time.monotonic()
    code = walk_session(arguments) if arguments.in_session else walk_desktop(arguments)
    if not arguments.in_session:
        print("Desktop walk %s in %.0f s; screenshots in %s" %
              ("passed" if code == 0 else "FAILED", time.monotonic() - started, arguments.screenshots))
    return code


if __name__ == "__main__":
    sys.exit(main())
