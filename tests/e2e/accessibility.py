"""The Kaltro window and its alerts as a screen reader finds them through
AT-SPI. Run by accessibility.sh inside a D-Bus session with the AT-SPI bus.

    accessibility.py window      the window's tree, then About and its alert
    accessibility.py alert       the alert of an empty selection
"""
import sys
import time

import pyatspi
from gi.repository import GLib

TIMEOUT = 20


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def described(node, depth=0):
    lines = [f"{'  ' * depth}{node.getRoleName()} {node.name!r}"]
    for child in node:
        if child is not None:
            lines.extend(described(child, depth + 1))
    return lines


def application():
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "kaltro":
                return app
        time.sleep(0.1)
    sys.exit("FAIL: no application named kaltro on the AT-SPI bus")


def wait_for(what, find):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"FAIL: {what}\n" + "\n".join(described(application())))


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def one(root, role, name):
    for node in walk(root):
        if node.getRole() == role and node.name == name and showing(node):
            return node
    return None


def texts_of(node):
    """What a screen reader reads out for an alert: its description and the
    texts of the labels in it."""
    found = [node.description]
    for child in walk(node):
        if child.getRole() == pyatspi.ROLE_LABEL and showing(child):
            found.append(child.name)
    return found


def check_alert(title, text):
    app = application()
    alert = wait_for(f"no alert titled {title!r}", lambda: one(app, pyatspi.ROLE_ALERT, title))
    if not any(text in said for said in texts_of(alert)):
        sys.exit(f"FAIL: the alert {title!r} does not say {text!r}: {texts_of(alert)}")
    ok = wait_for("the alert has no OK button", lambda: one(alert, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    ok.queryAction().doAction(0)

    def gone():
        try:
            return None if one(app, pyatspi.ROLE_ALERT, title) else True
        except GLib.GError:
            return True    # with the program that showed it
    wait_for(f"the alert {title!r} is still up", gone)


def check_window():
    app = application()
    window = wait_for("no frame titled Kaltro", lambda: one(app, pyatspi.ROLE_FRAME, "Kaltro"))
    field = wait_for("no text field named Output", lambda: one(window, pyatspi.ROLE_TEXT, "Output"))
    labels = [relation.getTarget(i) for relation in field.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for i in range(relation.getNTargets())]
    if not any(label.getRole() == pyatspi.ROLE_LABEL and label.name == "Output" for label in labels):
        sys.exit("FAIL: the Output field is not labelled by the \"Output\" label")
    for role, name in ((pyatspi.ROLE_CHECK_BOX, "Run script on save"), (pyatspi.ROLE_PUSH_BUTTON, "Save"),
                       (pyatspi.ROLE_PUSH_BUTTON, "About...")):
        wait_for(f"no {role} named {name!r}", lambda: one(window, role, name))
    one(window, pyatspi.ROLE_PUSH_BUTTON, "About...").queryAction().doAction(0)
    check_alert("About...", "Kaltro v1.0(31.5.2000)")


if __name__ == "__main__":
    if sys.argv[1] == "window":
        check_window()
    else:
        check_alert("Alert", "Kaltro v1.0\nNo files selected.")
    print(f"accessibility {sys.argv[1]}: ok")
