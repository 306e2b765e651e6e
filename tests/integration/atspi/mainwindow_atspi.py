"""Reads the main window of a running `rv57 Emulate` through the accessibility registry, as a
screen reader does: the SAVE button, the four page tabs and the profile button by role and name;
presses the second tab and checks that the Backlight page is shown."""

import sys
import time

import pyatspi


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


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING) or node.getState().contains(
        pyatspi.STATE_VISIBLE)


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


if __name__ == "__main__":
    main()
