"""What a person does to the window, found the way an assistive tool finds
it: widgets by their role and accessible name in the AT-SPI tree, pressed
and typed at through the X server, a screenshot after every step."""

import os
import subprocess
import time

import pyatspi
from gi.repository import Atspi, GLib

STEP_SECONDS = 15
# How long one question to the program's accessibility bridge may take
# before the window counts as not answering.
ANSWER_MILLISECONDS = 5000
DUMP_DEPTH = 12


class StepFailed(Exception):
    pass


def start_accessibility_bus():
    """Asks for the accessibility bus and its registry before any program
    starts, so a program finds them already there."""
    pyatspi.Registry.getDesktop(0).childCount


def describe(node):
    try:
        return "%s %r" % (node.getRoleName(), node.name)
    except Exception as error:  # a node that went away while it was read
        return "(gone: %s)" % error


def is_showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def marks(node):
    """The states a reader of a failure wants: which window is active and
    which widget has the keyboard."""
    try:
        states = node.getState()
    except Exception:
        return ""
    return "".join(" [%s]" % text for state, text in ((pyatspi.STATE_ACTIVE, "active"),
                                                       (pyatspi.STATE_FOCUSED, "has the keyboard"))
                   if states.contains(state))


def matches(node, role, name):
    try:
        if node.getRoleName() != role:
            return False
        return name(node.name) if callable(name) else node.name == name
    except Exception:
        return False


class Gestures:
    def __init__(self, program, environment, screenshots):
        self.program = program
        self.environment = environment
        self.screenshots = screenshots
        self.leg = "start"
        self.last_step = "none yet"
        self.expected = ""
        Atspi.set_timeout(ANSWER_MILLISECONDS, ANSWER_MILLISECONDS)

    # ---- finding
    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Quillary":
                return app
        return None

    def windows(self):
        app = self.application()
        return [window for window in app if window is not None and is_showing(window)] if app else []

    def find(self, role, name, within=None):
        """The first showing node of the role and name, in tree order, or None;
        with `within` (a role and a name), only inside that container."""
        pending = self.windows()
        if within:
            container = self.find(*within)
            pending = [container] if container else []
        while pending:
            node = pending.pop(0)
            if matches(node, role, name):
                return node
            try:
                pending[0:0] = [child for child in node if child is not None and is_showing(child)]
            except Exception:
                continue
        return None

    def wait_for(self, what, check, seconds=STEP_SECONDS):
        """Polls `check` until it gives something, failing the step after `seconds`."""
        self.expected = what
        deadline = time.monotonic() + seconds
        while True:
            self.fail_if_in_trouble()
            found = check()
            if found:
                return found
            if time.monotonic() > deadline:
                self.fail("%s did not appear within %d s" % (what, seconds))
            time.sleep(0.2)

    def expect(self, role, name, seconds=STEP_SECONDS, within=None):
        what = "%s %r" % (role, name if not callable(name) else name.__doc__)
        if within:
            what += " in %s %r" % within
        return self.wait_for(what, lambda: self.find(role, name, within), seconds)

    def fail_if_found(self, role, name):
        """For a wait that must not end on the wrong screen."""
        if self.find(role, name):
            self.fail("%s %r appeared instead" % (role, name))
        return None

    def expect_gone(self, role, name, seconds=STEP_SECONDS):
        self.wait_for("no %s %r" % (role, name), lambda: self.find(role, name) is None, seconds)

    def expect_exit(self, seconds=STEP_SECONDS):
        """The program ends by itself, cleanly and without a sanitizer report."""
        self.expected = "the program to end with exit status 0"
        try:
            code = self.program.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail("it still runs after %d s" % seconds)
        trouble = self.program.sanitizer_report()
        if trouble or code != 0:
            self.fail(trouble or "it ended with exit status %d" % code)

    # ---- acting
    def click(self, role, name, within=None):
        node = self.expect(role, name, within=within)
        self.uncover(node)
        x, y = self.centre(node)
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        return node

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def shot(self, step):
        """Ends a step: the program still answers, and the screen is kept."""
        self.fail_if_in_trouble()
        self.picture(step)
        self.last_step = step

    def picture(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(self.screenshots, name + ".png")],
                       env=self.environment, check=True)

    # ---- what lies on top
    def centre(self, node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    def covering(self, node):
        """What lies over the node's centre, or None when the node is on top.
        Qt keeps raised widgets last among their siblings, so a later sibling
        of the node or of any of its containers drawn at the point covers it."""
        x, y = self.centre(node)
        inner = node
        while inner.parent is not None and inner.getRoleName() != "frame":
            siblings = list(inner.parent)
            for later in siblings[siblings.index(inner) + 1:]:
                if later is not None and self.covers(later, x, y):
                    return later
            inner = inner.parent
        return None

    def covers(self, node, x, y):
        """Something lies at the point; an empty container (an overlay host
        with no card up) lies there clear."""
        if not is_showing(node) or not self.spans(node, x, y):
            return False
        return node.getRoleName() != "filler" or any(is_showing(child) for child in node if child is not None)

    def spans(self, node, x, y):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x <= x < box.x + box.width and box.y <= y < box.y + box.height

    def expect_on_top(self, role, name, seconds=STEP_SECONDS, settle_seconds=1):
        """The widget appears, and no card comes over it while the window settles."""
        node = self.expect(role, name, seconds)
        self.expected = "%s %r with nothing over it" % (role, name)
        deadline = time.monotonic() + settle_seconds
        while time.monotonic() < deadline:
            cover = self.covering(node)
            if cover is not None:
                self.fail("%s is covered by %s" % (describe(node), describe(cover)))
            time.sleep(0.1)
        return node

    def uncover(self, node):
        """A card over the widget must go with Escape or one of its own buttons."""
        cover = self.covering(node)
        if cover is None:
            return
        covered_by = describe(cover)
        self.key("Escape")
        for attempt in self.buttons_of(cover):
            if self.wait_briefly(lambda: self.covering(node) is None):
                return
            x, y = self.centre(attempt)
            self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        if not self.wait_briefly(lambda: self.covering(node) is None):
            self.fail("%s is covered by %s, and neither Escape nor its buttons remove it" % (describe(node), covered_by))

    def buttons_of(self, cover):
        """The showing buttons on the covering card, in tree order."""
        buttons = []
        pending = [cover]
        while pending:
            node = pending.pop(0)
            if node.getRoleName() == "push button":
                buttons.append(node)
            pending.extend(child for child in node if child is not None and is_showing(child))
        return buttons

    def wait_briefly(self, check, seconds=2):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if check():
                return True
            time.sleep(0.1)
        return check()

    # ---- failing
    def fail_if_in_trouble(self):
        trouble = self.program.trouble()
        if trouble:
            self.fail(trouble)
        try:
            app = self.application()
            if app is not None:
                app.childCount
        except GLib.Error as error:
            self.fail("the window does not answer (%s)" % error)

    def fail(self, why):
        """Stops the walk with where it was, what it waited for, and what the window holds."""
        try:
            self.picture("failed-" + self.leg)
        except subprocess.CalledProcessError:
            pass
        raise StepFailed("Leg %s, after step %s: expected %s: %s\n%s" %
                         (self.leg, self.last_step, self.expected, why, self.dump()))

    def dump(self):
        lines = ["The window's accessibility tree (showing nodes):"]
        try:
            for window in self.windows():
                self.dump_node(window, 1, lines)
        except Exception as error:
            lines.append("  (could not be read: %s)" % error)
        return "\n".join(lines)

    def dump_node(self, node, depth, lines):
        lines.append("  " * depth + describe(node) + marks(node))
        if depth >= DUMP_DEPTH:
            return
        for child in node:
            if child is not None and is_showing(child):
                self.dump_node(child, depth + 1, lines)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.environment, check=True)

