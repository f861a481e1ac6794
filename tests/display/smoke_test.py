#!/usr/bin/env python3
"""Both programs on a real X display, driven with the keyboard and the mouse as a person
would: the maker writes a problem of 7 steps, the editor opens it from its title window,
moves back a step and saves it under another name: the two files must be the same bytes;
then it sets that step's size in the size dialog and saves: only that step's line changes.

Where the accessibility packages are installed it also reads the texts that X does not show
(the report message, the status line); the captions come from X itself.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import display_session as ds  # noqa: E402
from display_session import (  # noqa: E402
    HEADER, IMG_EDIT, Failure, answer_file_dialog, centre, px)

STEPS = 7

# Twips of the editor's main window: its client height, and the step buttons' frame.
CLIENT_HEIGHT = 8430
BACK_BUTTON = (120 + 120, 6720 + 240, 1215, 375)  # left, top, width, height in the client
SIZE_TOOL = (1680 + 2640, 6720 + 240, 2175, 855)  # the fourth tool, in the client
PLAY_AREA = (120, 120, 6500, 6500)


def wait_exit(s, proc, what, seconds=10):
    code = s.wait_for(lambda: proc.poll() is not None, what + " to end", seconds) and proc.poll()
    if code != 0:
        raise Failure("%s ended with status %s" % (what, code))
    s.procs.remove(proc)


def check_problem_file(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise Failure("the maker wrote no file: %s" % e)
    if not data.endswith(b"\r\n"):
        raise Failure("the file does not end with CR LF: %r" % data[-10:])
    lines = data[:-2].split(b"\r\n")
    if len(lines) != STEPS + 1:
        raise Failure("%d lines in the file, not %d: %r" % (len(lines), STEPS + 1, data))
    if lines[0] != HEADER:
        raise Failure("header %r" % lines[0])
    for line in lines[1:]:
        fields = line.split(b",")
        if len(fields) != 5 or not all(f.isdigit() for f in fields):
            raise Failure("data line %r" % line)
    return data


def main():
    args = ds.parse_arguments()

    ds.need_programs("Xvfb", "openbox", "xdotool")
    a11y = ds.a11y_available()
    if not a11y:
        print("note: no AT-SPI here; the report text and the status line are not read")

    with ds.Session("smoke", 60, a11y=a11y, build_dir=args.out) as s:
        try:
            run_both(s, args, a11y)
        except BaseException:
            work = os.path.join(s.home, "problems")
            if os.path.isdir(work):
                print("files: %r" % sorted(os.listdir(work)))
            print("windows: %r" % [(w, s.title(w)) for w in s.windows_named(".")])
            s.screenshot("display_smoke_failed.png")
            s.dump_logs()
            raise


def run_both(s, args, a11y):
    reader = ds.Reader(s) if a11y else None
    work = os.path.join(s.home, "problems")
    os.makedirs(work)
    problem = os.path.join(work, "problem.csv")
    copy = os.path.join(work, "copy.csv")

    # The maker: a count, Enter, a file name, Enter, the report, Enter.
    maker = s.spawn("maker", [args.maker])
    window = s.window_named("^MORVA Maker$", pid=maker.pid)
    s.type_text(window, str(STEPS))
    s.keys(window, "Return")
    dialog = s.window_named("^MORVAセーブデータの保存$", pid=maker.pid)
    answer_file_dialog(s, dialog, problem)
    report = s.wait_for(lambda: [w for w in s.windows_named("^MORVA Maker$", maker.pid)
                                 if w != window], "the report message")[0]
    if reader:
        app = reader.app(maker.pid)
        reader.one(app, "label", "%d STEPのMORVA問題を作成しました。" % STEPS)
    s.keys(report, "Return")
    s.window_gone(report)
    made = check_problem_file(problem)
    s.keys(window, "alt+F4")
    wait_exit(s, maker, "the maker")
    print("maker: wrote %d steps" % STEPS)

    # The editor: Edit on the title window, the same file, back one step, Save As.
    editor = s.spawn("editor", [args.editor])
    title = s.window_named("^MORVA Editor - 作業内容の選択$", pid=editor.pid)
    s.click(title, *centre(IMG_EDIT))
    dialog = s.window_named("^MORVA セーブデータを開く$", pid=editor.pid)
    answer_file_dialog(s, dialog, problem)
    main_window = s.window_named("^problem\\.csv - MORVA Editor$", pid=editor.pid)
    # The one icon of every editor window, 32 and 16 pixels square: every size is read again
    # by the window manager at each showing.
    for window, name in ((title, "title"), (main_window, "main")):
        sizes = s.icon_sizes(window)
        if sizes != [(16, 16), (32, 32)]:
            raise Failure("the %s window's icon sizes: %r" % (name, sizes))
    status = None
    if reader:
        app = reader.app(editor.pid)
        frame = reader.window(app, "problem.csv - MORVA Editor")
        status = reader.one(frame, "status bar").getChildAtIndex(0)
        reader.expect_name(status, "label", "現在のステップ：%d / 最大ステップ：%d" % (STEPS, STEPS),
                           "the status line after the open")

    # The client area sits at the bottom of the window, below the menu bar.
    height = s.geometry(main_window)[3]
    top = height - px(CLIENT_HEIGHT)
    s.click(main_window, *centre(BACK_BUTTON, top))
    if reader:
        reader.expect_name(status, "label",
                           "現在のステップ：%d / 最大ステップ：%d" % (STEPS - 1, STEPS),
                           "the status line after the previous-step button")

    s.keys(main_window, "alt+f")
    s.keys(main_window, "a")
    dialog = s.window_named("^MORVA セーブデータの保存$", pid=editor.pid)
    answer_file_dialog(s, dialog, copy)
    s.window_named("^copy\\.csv - MORVA Editor$", pid=editor.pid)
    with open(copy, "rb") as f:
        saved = f.read()
    if saved != made:
        raise Failure("Save As changed the problem:\n%r\n%r" % (made, saved))
    print("editor: opened, stepped back and saved %d bytes unchanged" % len(saved))

    # An edit of step 6 through the size dialog, then Save: only that line changes.
    s.click(main_window, *centre(SIZE_TOOL, top))
    s.click(main_window, *centre(PLAY_AREA, top))
    dialog = s.window_named("^サイズを指定して変更$", pid=editor.pid)
    s.type_text(dialog, "1000")
    s.keys(dialog, "Tab")
    s.type_text(dialog, "1200")
    s.keys(dialog, "Return")
    s.window_gone(dialog)
    s.keys(main_window, "ctrl+s")
    lines = made[:-2].split(b"\r\n")
    fields = lines[STEPS - 1].split(b",")
    lines[STEPS - 1] = b",".join([fields[0], b"1000", b"1200", fields[3], fields[4]])
    expected = b"\r\n".join(lines) + b"\r\n"

    def saved_edit():
        with open(copy, "rb") as f:
            return f.read() == expected
    try:
        s.wait_for(saved_edit, "the saved edit", 5)
    except Failure:
        with open(copy, "rb") as f:
            raise Failure("after the edit and Save the file reads\n%r\nnot\n%r" % (f.read(), expected))
    print("editor: step %d set to 1000 x 1200 and saved; only its line changed" % (STEPS - 1))
    print("screenshot: " + s.screenshot("display_smoke.png"))

    # Quit from the menu; the save question is answered No.
    s.keys(main_window, "alt+f")
    s.keys(main_window, "x")
    prompt = s.window_named("^MORVA Editor$", pid=editor.pid)
    s.keys(prompt, "alt+n")
    wait_exit(s, editor, "the editor")


if __name__ == "__main__":
    ds.run(main)
