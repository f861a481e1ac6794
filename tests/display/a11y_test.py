#!/usr/bin/env python3
"""What a screen reader finds in both programs, read over AT-SPI on a private display and
D-Bus session: the captions, the status line, the four tools as one exclusive group of
radio buttons, the shape's name as it changes, the size boxes and the kind list, and the
maker's window, box and button. The programs are driven with real clicks and keys.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import display_session as ds  # noqa: E402
from display_session import IMG_NEW, Failure, status_text  # noqa: E402

TOOLS = ["図形変更", "拡大", "縮小", "サイズを指定して変更"]


def shape_text(kind, height, width, left=120, top=240):
    return "%s、縦幅%d、横幅%d、左%d、上%d" % (kind, height, width, left, top)


def main():
    def body(s, args):
        read_editor(s, args)
        read_maker(s, args)

    ds.run_in_session("a11y", 60, body)


def heard(s, window, keys, seconds=1.0):
    """The description changes a screen reader is told of while keys are pressed: what Orca
    speaks for the object with the focus. Pairs of the object's name and the new text."""
    import pyatspi
    from gi.repository import GLib
    kind = "object:property-change:accessible-description"
    got = []

    def on(event):
        # What the reader reads of the object as it is told: its description now.
        try:
            try:
                event.source.clear_cache()
            except Exception:
                pass
            got.append((event.source.name, event.source.description))
        except Exception:
            pass

    def press(key):
        s.keys(window, key)
        return False

    # One key at a time, each told and read before the next is pressed.
    pyatspi.Registry.registerEventListener(on, kind)
    for i, key in enumerate(keys):
        GLib.timeout_add(300 + 1000 * i, press, key)
    GLib.timeout_add(int(seconds * 1000) + 1000 * len(keys),
                     lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on, kind)
    return got


def japanese(text):
    return any(ord(c) >= 0x3000 for c in text or "")


def check_described(accessibles):
    """Controls that show only a picture, and inputs, tell what they are in Japanese."""
    bare = ["%s %r" % (a.getRoleName(), a.name) for a in accessibles
            if not japanese(a.name) or not japanese(a.description)]
    if bare:
        raise Failure("no Japanese name and description on: " + ", ".join(bare))


def check_tools(r, tools, checked):
    """The four tools: radio buttons of one parent, exactly the one given checked."""
    names = [t.name for t in tools]
    if names != TOOLS:
        raise Failure("the tools read %r, not %r" % (names, TOOLS))
    roles = {r.role(t) for t in tools}
    if roles != {"radio button"}:
        raise Failure("the tools are announced as %s, not as radio buttons" % sorted(roles))
    parents = {(t.parent.name, r.role(t.parent)) for t in tools}
    if len(parents) != 1:
        raise Failure("the tools are not in one group: %r" % parents)
    on = [t.name for t in tools if "checked" in r.states(t)]
    if on != [checked]:
        raise Failure("checked tools %r, expected only %r" % (on, checked))


def wait_tools(s, r, frame, checked):
    def probe():
        tools = r.all(frame, "radio button") or r.all(frame, "check box") or \
            r.all(frame, "toggle button") or r.all(frame, "push button", None)
        tools = [t for t in tools if t.name in TOOLS]
        try:
            check_tools(r, tools, checked)
        except Failure as e:
            probe.last = e
            return False
        return tools
    probe.last = None
    try:
        return s.wait_for(probe, "the tools", 8)
    except Failure:
        raise probe.last or Failure("no tools found")


def read_editor(s, args):
    r = ds.Reader(s)
    editor = s.spawn("editor", [args.editor])
    title = s.window_named("^MORVA Editor - 作業内容の選択$", pid=editor.pid)
    app = r.app(editor.pid)
    start = r.window(app, "MORVA Editor - 作業内容の選択")
    check_described([r.one(start, "push button", name) for name in ("新規作成", "編集", "終了")])
    # The title picture names the program; its description carries the version.
    picture = r.one(start, None, "MORVA Editor")
    if not japanese(picture.description):
        raise Failure("the title picture has no Japanese description: %r" % picture.description)
    if r.role(picture) != "image":
        raise Failure("the title picture is announced as a %s, not as an image" % r.role(picture))
    # Each choice is described by the explanation beside it.
    new = r.one(start, "push button", "新規作成")
    if not new.description.startswith("新しくMORVAの問題を作成します。"):
        raise Failure("新規作成 is described as %r" % new.description)

    # New: the caption, the status line and the shape of a new problem.
    s.click(title, round((IMG_NEW[0] + IMG_NEW[2] / 2) / 15), round((IMG_NEW[1] + IMG_NEW[3] / 2) / 15))
    main = s.window_named("^新規ファイル - MORVA Editor$", pid=editor.pid)
    frame = r.window(app, "新規ファイル - MORVA Editor")
    if r.role(frame) != "frame":
        raise Failure("the main window is announced as a %s, not as a frame" % r.role(frame))
    status = r.one(frame, "status bar").getChildAtIndex(0)
    r.expect_name(status, "label", status_text(1, 1), "the status line after New")
    area = r.one(frame, "panel", "プレイエリア")
    shape = r.one(area, None, None)
    r.expect_name(shape, None, shape_text("正方形", 500, 500), "the shape after New")

    tools = wait_tools(s, r, frame, "図形変更")
    check_described(tools + [area, shape])
    by_name = dict(zip(TOOLS, tools))

    # The enlarge tool, then a click in the play area: the other tools let go, the shape grows.
    s.click_screen(main, r.centre(by_name["拡大"]))
    wait_tools(s, r, frame, "拡大")
    area_centre = r.centre(area)
    s.click_screen(main, area_centre)
    r.expect_name(shape, None, shape_text("正方形", 740, 740), "the shape after one enlarge")

    # Next, past the last step: a new step with a blank shape.
    s.click_screen(main, r.centre(r.one(frame, "push button", "次のステップ")))
    r.expect_name(status, "label", status_text(2, 2), "the status line after Next")
    r.expect_name(shape, None, shape_text("正方形", 675, 675), "the shape of a new step")

    # The size tool: its dialog's two boxes carry their labels' names.
    s.click_screen(main, r.centre(by_name["サイズを指定して変更"]))
    wait_tools(s, r, frame, "サイズを指定して変更")
    s.click_screen(main, area_centre)
    dialog = s.window_named("^サイズを指定して変更$", pid=editor.pid)
    box = r.window(app, "サイズを指定して変更", seconds=8)
    check_described([r.one(box, "text", "縦幅"), r.one(box, "text", "横幅")])
    # The height box holds the focus, emptied; Tab empties the width box as it enters.
    s.type_text(dialog, "1000")
    s.keys(dialog, "Tab")
    s.type_text(dialog, "1200")
    s.keys(dialog, "Return")
    s.window_gone(dialog)
    r.expect_name(shape, None, shape_text("正方形", 1000, 1200), "the shape after the size dialog")

    # The change-shape tool: the picker's list is named; choosing an item renames the shape.
    s.click_screen(main, r.centre(by_name["図形変更"]))
    wait_tools(s, r, frame, "図形変更")
    s.click_screen(main, area_centre)
    dialog = s.window_named("^変更後の図形を選択$", pid=editor.pid)
    picker = r.window(app, "変更後の図形を選択", seconds=8)
    kinds = r.one(picker, "list", "変更後の図形")
    check_described([kinds])
    items = [kinds.getChildAtIndex(i).name for i in range(kinds.childCount)]
    if "円" not in items:
        raise Failure("the kind list holds %r" % items)
    circle = r.one(kinds, None, "円")
    s.click_screen(dialog, r.centre(circle))
    s.keys(dialog, "Return")
    s.window_gone(dialog)
    r.expect_name(shape, None, shape_text("円", 1000, 1200), "the shape after the picker")

    # By keyboard alone, the play area focused: a step move and a move of the shape are told
    # to the reader through the focused object's description.
    for _ in range(8):
        if "focused" in r.states(r._fresh(area)):
            break
        s.keys(main, "Tab")
    if "focused" not in r.states(r._fresh(area)):
        raise Failure("Tab never brings the focus to the play area")
    told = heard(s, main, ["Prior", "Right"])
    want = [status_text(1, 2) + "、" + shape_text("正方形", 740, 740),
            status_text(1, 2) + "、" + shape_text("正方形", 740, 740, left=135)]
    for text in want:
        if not any(name == "プレイエリア" and said.endswith(text) for name, said in told):
            raise Failure("the reader was not told %r; it heard %r" % (text, told))
    print("editor: a step move and a move of the shape are told to the reader")
    print("editor: caption, status line, tools, shape, size boxes and kind list read")
    print("screenshot: " + s.screenshot("display_a11y.png"))

    s.end(editor)


def read_maker(s, args):
    r = ds.Reader(s)
    maker = s.spawn("maker", [args.maker])
    s.window_named("^MORVA Maker$", pid=maker.pid)
    app = r.app(maker.pid)
    windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
    shown = [(w.name, r.role(w)) for w in windows]
    if ("MORVA Maker", "frame") not in shown:
        raise Failure("the maker's window is announced as %r, not as a frame" % shown)
    r.one(app, "text", "ステップ数")
    r.one(app, "push button", "MORVAデータを作成")
    print("maker: window, box and button read")
    s.end(maker)


if __name__ == "__main__":
    ds.run(main)
