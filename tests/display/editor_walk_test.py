#!/usr/bin/env python3
"""The editor end to end on a real display, as a person uses it: New, three steps edited
with each kind of tool (enlarge, the size dialog, the kind picker, a right-button drag),
Save As, back to the title window, Edit the same file, copy a step and paste it over
another, delete one, clear one, Save, quit. Both files must be exactly the bytes those
edits make. Keys and clicks go through xdotool; where a control is on the screen is read
over AT-SPI, as a person would look for it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import display_session as ds  # noqa: E402
from display_session import (  # noqa: E402
    HEADER, IMG_EDIT, IMG_NEW, Failure, answer_file_dialog, centre, status_text)

# Where the drag ends, in pixels from the play area's corner: 3000 twips on both axes, so
# a 675-twip shape's corner lands on 2662.5, which a save rounds to 2662 (half to even).
DRAG_TO = (200, 200)


def problem_bytes(*rows):
    lines = [HEADER] + [",".join(str(v) for v in row).encode("ascii") for row in rows]
    return b"\r\n".join(lines) + b"\r\n"


def shape_text(kind, height, width, left, top):
    # The live shape holds fractions until a save rounds them: 2662.5, not 2662.
    return "%s、縦幅%s、横幅%s、左%s、上%s" % (kind, *("%g" % v for v in (height, width, left, top)))


class Editor:
    """The editor's main window as a person sees it."""

    def __init__(self, s, r, pid):
        self.s, self.r, self.pid = s, r, pid
        self.app = r.app(pid)

    def main(self, caption):
        self.window = self.s.window_named("^%s$" % caption.replace(".", "\\."), pid=self.pid)
        self.frame = self.r.window(self.app, caption)
        self.status = self.r.one(self.frame, "status bar").getChildAtIndex(0)
        self.area = self.r.one(self.frame, "panel", "プレイエリア")
        self.shape = self.r.one(self.area, None, None)

    def click(self, role, name):
        self.s.click_screen(self.window, self.r.centre(self.r.one(self.frame, role, name)))

    def play_area(self, button=1):
        self.s.click_screen(self.window, self.r.centre(self.area), button)

    def tool(self, name):
        self.click("radio button", name)

    def menu(self, keys, *path):
        """Opens a menu with its access key, then clicks down the path of items."""
        self.s.keys(self.window, keys)
        for name in path:
            self.click("menu item", name)

    def expect(self, status=None, shape=None, what=""):
        if status is not None:
            self.r.expect_name(self.status, "label", status, "the status line " + what)
        if shape is not None:
            self.r.expect_name(self.shape, None, shape, "the shape " + what)

    def confirm(self, caption):
        """Answers OK in a confirmation box whose default is Cancel."""
        box = self.s.window_named("^%s$" % caption, pid=self.pid)
        dialog = self.r.window(self.app, caption)
        self.s.click_screen(box, self.r.centre(self.r.one(dialog, "push button", "OK")))
        self.s.window_gone(box)

    def answer_no(self):
        """Answers No in the save question."""
        prompt = self.s.window_named("^MORVA Editor$", pid=self.pid)
        self.s.keys(prompt, "alt+n")
        self.s.window_gone(prompt)


def expect_file(s, path, expected, what):
    def same():
        try:
            with open(path, "rb") as f:
                return f.read() == expected
        except OSError:
            return False
    try:
        s.wait_for(same, what, 5)
    except Failure:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            data = str(e)
        raise Failure("%s: the file reads\n%r\nnot\n%r" % (what, data, expected))


def main():
    ds.run_in_session("editor", 60, walk)


def walk(s, args):
    r = ds.Reader(s)
    work = os.path.join(s.home, "problems")
    os.makedirs(work)
    path = os.path.join(work, "walk.csv")

    proc = s.spawn("editor", [args.editor])
    e = Editor(s, r, proc.pid)
    title = s.window_named("^MORVA Editor - 作業内容の選択$", pid=proc.pid)
    s.click(title, *centre(IMG_NEW))
    e.main("新規ファイル - MORVA Editor")
    e.expect(status_text(1, 1), shape_text("正方形", 500, 500, 120, 240), "after New")

    # Step 1: one enlarge.
    e.tool("拡大")
    e.play_area()
    e.expect(shape=shape_text("正方形", 740, 740, 120, 240), what="after the enlarge")

    # Step 2: the size dialog, typed into; each box empties as the focus enters it.
    e.click("push button", "次のステップ")
    e.expect(status_text(2, 2), shape_text("正方形", 675, 675, 120, 240), "of a new step")
    e.tool("サイズを指定して変更")
    e.play_area()
    dialog = s.window_named("^サイズを指定して変更$", pid=proc.pid)
    s.type_text(dialog, "1000")
    s.keys(dialog, "Tab")
    s.type_text(dialog, "1200")
    s.keys(dialog, "Return")
    s.window_gone(dialog)
    e.expect(shape=shape_text("正方形", 1000, 1200, 120, 240), what="after the size dialog")

    # Step 3: a circle from the picker, then dragged with the right button.
    e.click("push button", "次のステップ")
    e.expect(status_text(3, 3), what="after the second Next")
    e.tool("図形変更")
    e.play_area()
    dialog = s.window_named("^変更後の図形を選択$", pid=proc.pid)
    picker = r.window(e.app, "変更後の図形を選択")
    s.click_screen(dialog, r.centre(r.one(r.one(picker, "list", "変更後の図形"), None, "円")))
    s.keys(dialog, "Return")
    s.window_gone(dialog)
    e.expect(shape=shape_text("円", 675, 675, 120, 240), what="after the picker")
    area = r.centre(e.area)
    e.play_area(button=3)
    x, y, _, _ = e.area.queryComponent().getExtents(r.pyatspi.DESKTOP_COORDS)
    s.xdotool("mousemove", x + DRAG_TO[0], y + DRAG_TO[1])
    e.expect(shape=shape_text("円", 675, 675, 2662.5, 2662.5), what="after the drag")
    s.click_screen(e.window, (x + DRAG_TO[0], y + DRAG_TO[1]), 3)
    s.xdotool("mousemove", area[0], area[1] + 100)

    first = problem_bytes((1, 740, 740, 120, 240), (1, 1000, 1200, 120, 240),
                          (3, 675, 675, 2662, 2662))
    e.menu("alt+f", "名前を付けて保存(A)...")
    dialog = s.window_named("^MORVA セーブデータの保存$", pid=proc.pid)
    answer_file_dialog(s, dialog, path)
    e.main("walk.csv - MORVA Editor")
    expect_file(s, path, first, "Save As after New and three edited steps")

    # Back to the title window, then Edit the same file: the editor stands on its last step.
    e.menu("alt+f", "タイトル画面に戻る")
    e.answer_no()
    title = s.window_named("^MORVA Editor - 作業内容の選択$", pid=proc.pid)
    s.click(title, *centre(IMG_EDIT))
    dialog = s.window_named("^MORVA セーブデータを開く$", pid=proc.pid)
    answer_file_dialog(s, dialog, path)
    e.main("walk.csv - MORVA Editor")
    e.expect(status_text(3, 3), shape_text("円", 675, 675, 2662, 2662), "after Edit")

    # Copy step 3, paste it over step 1.
    s.keys(e.window, "ctrl+c")
    e.click("push button", "前のステップ")
    e.click("push button", "前のステップ")
    e.expect(status_text(1, 3), shape_text("正方形", 740, 740, 120, 240), "on step 1")
    s.keys(e.window, "ctrl+v")
    e.expect(shape=shape_text("円", 675, 675, 2662, 2662), what="after the paste")

    # Delete step 2: the former step 3 takes its place.
    e.click("push button", "次のステップ")
    e.expect(status_text(2, 3), shape_text("正方形", 1000, 1200, 120, 240), "on step 2")
    e.menu("alt+e", "ステップの操作", "現在のステップの削除")
    e.confirm("ステップの削除")
    e.expect(status_text(2, 2), shape_text("円", 675, 675, 2662, 2662), "after the delete")

    # Clear it, save, quit.
    e.menu("alt+e", "ステップの操作", "現在のステップをクリア")
    e.confirm("ステップのクリア")
    e.expect(status_text(2, 2), shape_text("正方形", 675, 675, 120, 240), "after the clear")
    s.keys(e.window, "ctrl+s")
    second = problem_bytes((3, 675, 675, 2662, 2662), (1, 675, 675, 120, 240))
    expect_file(s, path, second, "Save after paste, delete and clear")
    print("screenshot: " + s.screenshot("display_editor.png"))

    e.menu("alt+f", "MORVA Editorの終了(X)")
    e.answer_no()
    code = s.wait_for(lambda: proc.poll() is not None, "the editor to end", 10) and proc.poll()
    if code != 0:
        raise Failure("the editor ended with status %s" % code)
    s.procs.remove(proc)
    print("editor: New, four kinds of edit, Save As, title, Edit, copy, paste, delete, clear,"
          " Save and Exit; both files byte for byte")


if __name__ == "__main__":
    ds.run(main)
