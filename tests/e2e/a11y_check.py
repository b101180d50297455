#!/usr/bin/python3
"""Drives the running program through the accessibility bus (AT-SPI), as a screen reader
would see it, and checks names, keyboard walks and the focus. Keys go through xdotool to the
focused window. Usage: a11y_check.py STEP... where STEP is one of:
  names MODULE       every focusable control of the shown module has a name; each edit is
                     named as its label, which it is labelled by
  walk MODULE        Tab (Ctrl+Tab out of a grid) walks every control and comes back; with
                     Ctrl+PgDn the same on each page of a browser
  readout            prints the names a reader reads for the shown page, in tab order
  answer BUTTON      answers the box on show through BUTTON's "Press" action
  enabled|disabled ACTION   the action bar's button is (or becomes) enabled or disabled
  focus-one          exactly one object reports the focus
Exits 1 with a message on the first failure."""
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)  # the Debian 12 names stay usable
S = Atspi.StateType
EDIT_ROLES = {"text", "entry", "password text"}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=20.0):
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Corvandel":
            return app
    return None


def children(node):
    out = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            out.append(child)
    return out


def states(node):
    return node.get_state_set()


def showing(node):
    return states(node).contains(S.SHOWING)


def walk_tree(node, only_showing=True):
    """Every object under node (node included), pruned at what is not on show."""
    if only_showing and not showing(node):
        return
    yield node
    for child in children(node):
        yield from walk_tree(child, only_showing)


def main_frame():
    app = wait_for("the program on the accessibility bus", application)
    return wait_for("the main window", lambda: next(
        (f for f in children(app) if f.get_role_name() == "frame" and showing(f)), None))


def describe(node):
    return "%s '%s'" % (node.get_role_name(), node.get_name())


def key_of(node):
    # Names are unique on a page; the parent tells a page's control from the shell's.
    parent = node.get_parent()
    return (node.get_role_name(), node.get_name(),
            parent.get_role_name() if parent else "", parent.get_name() if parent else "")


def focused_objects():
    """Every object of the program that reports the focus, on show or not."""
    found = []
    for node in walk_tree(wait_for("the program", application), only_showing=False):
        if states(node).contains(S.FOCUSED):
            found.append(node)
    return found


def focus():
    """The one object with the focus; fails when several report it."""
    def one():
        found = focused_objects()
        return found if found else None
    found = wait_for("an object with the focus", one)
    if len(found) != 1:
        fail("several objects report the focus: " + ", ".join(describe(n) for n in found))
    return found[0]


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)


def settle():
    # The bridge answers from the program's thread: a round trip shows the keys are handled.
    time.sleep(0.25)
    application().get_child_count()


def module_pane():
    """The working area's shown module: the split pane's part that holds the page."""
    frame = main_frame()
    for node in walk_tree(frame):
        if node.get_role_name() == "split pane":
            return children(node)[0]
    fail("no working area")


def focusable_controls(root):
    return [n for n in walk_tree(root)
            if states(n).contains(S.FOCUSABLE) and states(n).contains(S.ENABLED)
            and n.get_role_name() not in ("table cell", "page tab")
            and not any(p.get_role_name() == "table" for p in ancestors(n))]


def ancestors(node):
    out = []
    parent = node.get_parent()
    while parent is not None and parent.get_role_name() != "application":
        out.append(parent)
        parent = parent.get_parent()
    return out


def labels_of(node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                names.append(relation.get_target(i).get_name())
    return names


def check_names(module):
    controls = focusable_controls(module_pane())
    if not controls:
        fail(module + ": no focusable control")
    for node in controls:
        if not node.get_name().strip():
            fail("%s: a %s has no name" % (module, node.get_role_name()))
        if node.get_role_name() in EDIT_ROLES and node.get_name() not in ("Buscar:",):
            labels = labels_of(node)
            if labels != [node.get_name()]:
                fail("%s: the edit '%s' is labelled by %s" % (module, node.get_name(), labels))
    print("ok: %s names %s" % (module, ", ".join(sorted({n.get_name() for n in controls}))))


def in_grid(node):
    return node.get_role_name() in ("table", "table cell")


def control_of(node):
    """The control a focused item belongs to: a grid's cell is its grid, a tab its tab bar."""
    if node.get_role_name() in ("table cell", "page tab"):
        return node.get_parent()
    return node


def walk_page(module, page):
    """Walks with Tab from the focused control until it comes back; returns what it reached."""
    start = focus()
    start_key = key_of(control_of(start))
    reached = []
    for _ in range(60):
        node = focus()
        here = control_of(node)
        if not here.get_name().strip():
            fail("%s %s: the focus is on a %s without a name" % (module, page, here.get_role_name()))
        reached.append(key_of(here))
        key("ctrl+Tab" if in_grid(node) else "Tab")
        settle()
        node = focus()
        if key_of(control_of(node)) == start_key:
            return reached
    fail("%s %s: Tab never came back to %s; went %s" % (module, page, describe(start), [r[:2] for r in reached[:14]]))


def selected_tab():
    selected = [n.get_name() for n in walk_tree(module_pane())
                if n.get_role_name() == "page tab" and states(n).contains(S.SELECTED)]
    return selected[0] if len(selected) == 1 else selected


def check_walk(module):
    pages = 1
    pane = module_pane()
    tabs = [n for n in walk_tree(pane) if n.get_role_name() == "page tab"]
    if tabs:
        pages = len(tabs)
    for page in range(pages):
        wanted = {key_of(n) for n in focusable_controls(module_pane())}
        walked = walk_page(module, "page %d" % (page + 1))
        print("  page %d: %s" % (page + 1, " > ".join("%s %s" % r[:2] for r in walked)))
        reached = set(walked)
        missing = wanted - reached
        if missing:
            fail("%s page %d: Tab never reached %s" % (module, page + 1, sorted(missing)))
        if pages > 1:
            # Back on the page's first control (the grid, or the key edit), then the next page.
            node = focus()
            if not in_grid(node) and page == 0:
                fail("%s: the walk did not come back to the grid" % module)
            key("ctrl+Next")
            settle()
            expected = tabs[(page + 1) % pages].get_name()
            if selected_tab() != expected:
                fail("%s: Ctrl+PgDn shows %s, not %s" % (module, selected_tab(), expected))
    if pages > 1:
        # Ctrl+PgDn from the last page came round to the grid; Ctrl+PgUp goes the other way.
        if not in_grid(focus()):
            fail("%s: Ctrl+PgDn from the last page did not bring the grid back" % module)
        key("ctrl+Prior")
        settle()
        if selected_tab() != tabs[-1].get_name():
            fail("%s: Ctrl+PgUp from the grid shows %s" % (module, selected_tab()))
        key("ctrl+Prior")
        settle()
        if not in_grid(focus()):
            fail("%s: Ctrl+PgUp did not bring the grid back" % module)
    print("ok: %s walked, %d page(s)" % (module, pages))


def readout():
    names = []
    start = key_of(focus())
    for _ in range(40):
        node = focus()
        names.append("%s (%s)" % (node.get_name(), node.get_role_name()))
        key("Tab")
        settle()
        if key_of(focus()) == start:
            break
    print("read out: " + " | ".join(names))


def answer(button_name):
    """Answers the box on show by its button's accessibility action, as a reader's user does."""
    def box():
        try:
            app = application()
            for window in children(app) if app else []:
                if window.get_role_name() in ("alert", "dialog") and showing(window):
                    return window
        except GLib.Error:
            pass  # a window that went away while it was read: no box
        return None
    window = wait_for("a question box", box)
    buttons = [n for n in walk_tree(window)
               if n.get_role_name() == "push button" and n.get_name() == button_name]
    if len(buttons) != 1:
        fail("the box '%s' has no button %s" % (window.get_name(), button_name))
    action = buttons[0]
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    if "Press" not in names:
        fail("the button %s offers %s" % (button_name, names))
    action.do_action(names.index("Press"))
    wait_for("the box to close", lambda: box() is None)
    print("ok: answered the box with %s through its action" % button_name)


def expect_enabled(button_name, enabled):
    bar = next(n for n in walk_tree(main_frame()) if n.get_role_name() == "tool bar")
    button = next(n for n in children(bar) if n.get_name() == button_name)
    wait_for("%s %s" % (button_name, "enabled" if enabled else "disabled"),
             lambda: states(button).contains(S.ENABLED) == enabled)
    print("ok: %s is %s" % (button_name, "enabled" if enabled else "disabled"))


def main(argv):
    steps = argv[1:]
    while steps:
        step = steps.pop(0)
        if step == "names":
            check_names(steps.pop(0))
        elif step == "walk":
            check_walk(steps.pop(0))
        elif step == "readout":
            readout()
        elif step == "answer":
            answer(steps.pop(0))
        elif step == "enabled":
            expect_enabled(steps.pop(0), True)
        elif step == "disabled":
            expect_enabled(steps.pop(0), False)
        elif step == "focus-one":
            print("ok: the focus is on " + describe(focus()))
        else:
            fail("unknown step " + step)


if __name__ == "__main__":
    main(sys.argv)
