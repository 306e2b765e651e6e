"""Reads the main window of a running `rv57 Emulate` through the accessibility registry, as a
screen reader does: the SAVE button, the four page tabs and the profile button by role and name;
presses the second tab and checks that the Backlight page is shown. Then walks the focus with Tab
typed through the X server (XTest), as a keyboard user does, checks that the focus events name
the expected controls in the expected order, and shows a page with Space on its tab."""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def find_application(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    fail("no application %r reached the registry in %d s" % (name, seconds))


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def controls(app, role, name=None):
    found = []
    for node in walk(app):
        if node.getRole() == role and (name is None or node.name == name):
            found.append(node)
    return found


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            action.doAction(i)
            return
    fail("%r has no press action (it has %s)" % (
        node.name, [action.getName(i) for i in range(action.nActions)]))


def wait_until(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    fail(what)


def pump(seconds, until=lambda: False):
    """Delivers the registry's events for up to `seconds`, or until `until()` holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def type_keys(*args):
    result = subprocess.run([os.environ["RV57_XTESTKEYS"], *args], capture_output=True, text=True)
    if result.returncode != 0:
        fail("xtestkeys %s: %s" % (" ".join(args), result.stderr.strip()))


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


class FocusLog:
    """The controls the focus events name, in the order they arrive."""

    def __init__(self):
        self.gained = []
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:focused")

    def on_event(self, event):
        if event.detail1 == 1 and event.source is not None:
            self.gained.append(event.source)

    def next_focus(self, keys, what):
        """Types `keys` and returns the control that gains the focus."""
        seen = len(self.gained)
        type_keys(*keys)
        if not pump(10, lambda: len(self.gained) > seen):
            fail("no focus event after %s (%s)" % (" ".join(keys), what))
        # Let the events of this key settle: the last one names where the focus is.
        pump(0.3)
        node = self.gained[-1]
        if not node.getState().contains(pyatspi.STATE_FOCUSED):
            fail("the focus event names %s, which is not focused" % describe(node))
        return node


# The window's first Tab stops: the header from the left, then the profile button.
HEADER = [
    (pyatspi.ROLE_PUSH_BUTTON, "Updates"),
    (pyatspi.ROLE_COMBO_BOX, "ENGLISH"),
    (pyatspi.ROLE_PUSH_BUTTON, "Help"),
    (pyatspi.ROLE_PUSH_BUTTON, "Minimise"),
    (pyatspi.ROLE_PUSH_BUTTON, "Close"),
    (pyatspi.ROLE_COMBO_BOX, "PROFILE1"),
]


def walk_with_tab(app, tabs):
    log = FocusLog()
    # The registry tells the program of the new listener before it sends focus events.
    pump(1)
    type_keys("--focus", "rv57")
    pump(0.5)
    # Wherever the focus starts, a round of Tab reaches the window's first stop.
    stops = []
    for _ in range(60):
        stops.append(log.next_focus(["Tab"], "walking to the window's first control"))
        if (stops[-1].getRole(), stops[-1].name) == HEADER[0]:
            break
    else:
        fail("Tab never reached %s: %s" % (HEADER[0], [describe(s) for s in stops]))
    stops = stops[-1:]
    for _ in HEADER[1:]:
        stops.append(log.next_focus(["Tab"], "walking the header"))
    # Then the footer's buttons above the tabs, and the four tabs in a row.
    for _ in range(20):
        if (stops[-1].getRole(), stops[-1].name) == (pyatspi.ROLE_PAGE_TAB, tabs[0].name):
            break
        stops.append(log.next_focus(["Tab"], "walking to the first tab"))
    else:
        fail("Tab never reached the %r tab: %s" % (tabs[0].name, [describe(s) for s in stops]))
    for _ in tabs[1:]:
        stops.append(log.next_focus(["Tab"], "walking the tabs"))
    print("atspi: focus order " + ", ".join(describe(s) for s in stops))
    names = [(s.getRole(), s.name) for s in stops]
    if names[:len(HEADER)] != HEADER:
        fail("the first Tab stops are %s" % names[:len(HEADER)])
    if names[-4:] != [(pyatspi.ROLE_PAGE_TAB, t.name) for t in tabs]:
        fail("the tabs were not walked in order: %s" % names[-4:])

    # Shift+Tab goes back the same way; Space on the focused first tab shows its page.
    for expected in reversed(names[-4:-1]):
        back = log.next_focus(["Shift_L+Tab"], "Shift+Tab over the tabs")
        if (back.getRole(), back.name) != expected:
            fail("Shift+Tab reached %s, not %s" % (describe(back), expected))
    type_keys("space")
    if not pump(10, lambda: tabs[0].getState().contains(pyatspi.STATE_CHECKED)):
        fail("Space on the focused %r tab did not show its page" % tabs[0].name)
    if tabs[1].getState().contains(pyatspi.STATE_CHECKED):
        fail("the Backlight tab stays checked after Space on %r" % tabs[0].name)
    if not pump(10, lambda: controls(app, pyatspi.ROLE_LABEL, tabs[0].name)):
        fail("the page caption does not read %r" % tabs[0].name)


def main():
    app = find_application("rv57")
    # The window shows once the emulated keyboard has been found.
    wait_until(lambda: controls(app, pyatspi.ROLE_PUSH_BUTTON, "SAVE"),
               "no push button named SAVE", 30)
    save = controls(app, pyatspi.ROLE_PUSH_BUTTON, "SAVE")
    if len(save) != 1:
        fail("%d push buttons named SAVE" % len(save))
    if not save[0].getState().contains(pyatspi.STATE_ENABLED):
        fail("SAVE is not enabled")

    tabs = controls(app, pyatspi.ROLE_PAGE_TAB)
    names = [t.name for t in tabs]
    if len(tabs) != 4:
        fail("%d page tabs: %s" % (len(tabs), names))
    for expected in ("Performance", "Backlight", "Assignment"):
        if expected not in names:
            fail("no page tab %r among %s" % (expected, names))

    if not controls(app, pyatspi.ROLE_COMBO_BOX, "PROFILE1"):
        fail("no profile button (combo box PROFILE1)")

    backlight = tabs[1]
    if backlight.name != "Backlight":
        fail("the second tab is %r" % backlight.name)
    if backlight.getState().contains(pyatspi.STATE_CHECKED):
        fail("the Backlight page is shown before the press")
    press(backlight)
    wait_until(lambda: backlight.getState().contains(pyatspi.STATE_CHECKED),
               "the Backlight tab is not checked after press")
    for other in (tabs[0], tabs[2]):
        if other.getState().contains(pyatspi.STATE_CHECKED):
            fail("%r stays checked" % other.name)
    # The footer names the page shown.
    wait_until(lambda: controls(app, pyatspi.ROLE_LABEL, "Backlight"),
               "the page caption does not read Backlight")
    print("atspi: SAVE, four page tabs and the profile button found; Backlight shown")

    walk_with_tab(app, tabs)
    print("atspi: Tab walked the header and the tabs; Space showed the %r page" % tabs[0].name)


if __name__ == "__main__":
    main()
