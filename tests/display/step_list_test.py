#!/usr/bin/env python3
"""The step list over a problem of a million steps on a real display: the editor opens a
written file, goes to the first step, opens the list from the menu by keyboard, jumps to the
last row with End and goes there with Return. Then the list once more at twice the scale.
Keys through xdotool, texts and the focus events read over AT-SPI; a screenshot of the list
at each scale.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import display_session as ds  # noqa: E402
from display_session import Failure, status_text  # noqa: E402
from editor_walk_test import Editor  # noqa: E402

STEPS = 1000000


def main():
    ds.run_in_session("step_list", 80, run)


def write_problem(path):
    """A million steps of every kind, some reaching past the play area's edge."""
    rows = [ds.HEADER]
    for i in range(STEPS):
        rows.append(b"%d,%d,%d,%d,%d" % (i % 6, 500 + (i * 37) % 4500, 500 + (i * 53) % 4500,
                                          (i * 71) % 6800 - 200, (i * 29) % 6200))
    with open(path, "wb") as f:
        f.write(b"\r\n".join(rows) + b"\r\n")


def open_list(s, r, e, proc):
    """ステップの移動 > ステップ一覧... by keyboard: the first item of 編集 that is enabled is
    ステップの移動 while nothing can be undone; Right opens it on its first item, Up wraps
    round to its last."""
    s.keys(e.window, "alt+e")
    r.one(e.app, None, "ステップの移動", seconds=10)
    s.keys(e.window, "Right")
    r.one(e.app, None, "最初のステップに移動", seconds=10)
    s.keys(e.window, "Up")
    s.keys(e.window, "Return")
    window = s.window_named("^ステップ一覧$", pid=proc.pid)
    frame = r.window(e.app, "ステップ一覧")
    return window, s.wait_for(lambda: find_list(r, frame), "the step list's list")


def find_list(r, acc, depth=0):
    """The list under acc, found without walking its million rows."""
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        if r.role(child) == "list" and child.name == "ステップ一覧":
            return child
        if depth < 10:
            found = find_list(r, child, depth + 1)
            if found is not None:
                return found
    return None


class FocusEvents:
    """The names of the accessibles a screen reader is told have gained the focus."""

    def __init__(self, r):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.names = []
        r.pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:focused")

    def on_event(self, event):
        if event.detail1 == 1:
            try:
                self.names.append(event.source.name)
            except Exception:
                pass

    def told(self, start):
        while self.context.iteration(False):
            pass
        return any(name.startswith(start) for name in self.names)


def row(r, lst, index):
    """The row's name and states, read through the list's table."""
    cell = lst.queryTable().getAccessibleAt(index, 0)
    return cell.name, r.states(cell)


def expect_row(s, r, lst, index, start, state, what):
    seen = []

    def probe():
        seen.append(row(r, lst, index))
        return seen[-1][0].startswith(start) and state in seen[-1][1]
    try:
        s.wait_for(probe, what, 10)
    except Failure:
        raise Failure("%s: read %r" % (what, seen[-1] if seen else None))


def run(s, args):
    r = ds.Reader(s)
    focus = FocusEvents(r)
    work = os.path.join(s.home, "problems")
    os.makedirs(work)
    path = os.path.join(work, "million.csv")
    write_problem(path)

    proc = s.spawn("editor", [args.editor, path])
    e = Editor(s, r, proc.pid)
    e.main("million.csv - MORVA Editor")
    e.expect(status_text(STEPS, STEPS), None, "after opening a million steps")
    s.keys(e.window, "Home")
    e.expect(status_text(1, STEPS), None, "on the first step")

    window, lst = open_list(s, r, e, proc)
    expect_row(s, r, lst, 0, "ステップ1、", "selected", "the first row, marked as the current step")
    print("screenshot: " + s.screenshot("display_step_list.png"))
    s.keys(window, "End")
    last = "ステップ%d、" % STEPS
    expect_row(s, r, lst, STEPS - 1, last, "focused", "the last row, with the cursor after End")
    s.wait_for(lambda: focus.told(last), "the focus told on the last row after End", 10)
    print("screenshot: " + s.screenshot("display_step_list_end.png"))
    # The cursor moved, the editor did not.
    e.expect(status_text(1, STEPS), None, "after End in the list")
    s.keys(window, "Return")
    e.expect(status_text(STEPS, STEPS), None, "after Return on the last row")
    expect_row(s, r, lst, STEPS - 1, last, "selected", "the last row, marked after Return")
    print("screenshot: " + s.screenshot("display_step_list_last.png"))
    s.end(proc)

    # Twice the scale: the drawings, the text and the marks as large.
    s.env["QT_SCALE_FACTOR"] = "2"
    proc = s.spawn("editor2", [args.editor, path])
    e = Editor(s, r, proc.pid)
    e.main("million.csv - MORVA Editor")
    e.expect(status_text(STEPS, STEPS), None, "at twice the scale")
    window, lst = open_list(s, r, e, proc)
    expect_row(s, r, lst, STEPS - 1, last, "selected", "the last row at twice the scale")
    print("screenshot: " + s.screenshot("display_step_list_200.png"))
    print("a million steps listed, the last one reached from the list")


if __name__ == "__main__":
    ds.run(main)
