#!/usr/bin/env python3
"""A problem of a million steps through both programs on a real display: the maker writes
it, the editor opens it from its title window, stands on its last step, and goes to the
first from the menu. Keys and clicks through xdotool, texts read over AT-SPI.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import display_session as ds  # noqa: E402
from display_session import IMG_EDIT, Failure, answer_file_dialog, centre, status_text  # noqa: E402
from editor_walk_test import Editor  # noqa: E402

STEPS = 1000000
HEADER = ds.HEADER + b"\r\n"


def main():
    ds.run_in_session("large", 70, run)


def run(s, args):
    r = ds.Reader(s)
    work = os.path.join(s.home, "problems")
    os.makedirs(work)
    path = os.path.join(work, "million.csv")

    maker = s.spawn("maker", [args.maker])
    window = s.window_named("^MORVA Maker$", pid=maker.pid)
    s.type_text(window, str(STEPS))
    s.keys(window, "Return")
    dialog = s.window_named("^MORVAセーブデータの保存$", pid=maker.pid, seconds=30)
    answer_file_dialog(s, dialog, path)
    r.one(r.app(maker.pid), "label", "%d STEPのMORVA問題を作成しました。" % STEPS, seconds=30)
    box = s.wait_for(lambda: [w for w in s.windows_named("^MORVA Maker$", maker.pid)
                              if w != window], "the report message")[0]
    s.keys(box, "Return")
    s.window_gone(box)
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(HEADER) or data.count(b"\r\n") != STEPS + 1:
        raise Failure("the maker's file holds %d lines" % data.count(b"\r\n"))
    last = data[data.rindex(b"\r\n", 0, len(data) - 2) + 2:-2]
    first = data[len(HEADER):data.index(b"\r\n", len(HEADER))]
    del data
    s.end(maker)

    proc = s.spawn("editor", [args.editor])
    e = Editor(s, r, proc.pid)
    title = s.window_named("^MORVA Editor - 作業内容の選択$", pid=proc.pid)
    s.click(title, *centre(IMG_EDIT))
    dialog = s.window_named("^MORVA セーブデータを開く$", pid=proc.pid)
    answer_file_dialog(s, dialog, path)
    e.main("million.csv - MORVA Editor")
    e.expect(status_text(STEPS, STEPS), shape_of(last), "after opening a million steps")
    e.menu("alt+e", "ステップの移動", "最初のステップに移動")
    e.expect(status_text(1, STEPS), shape_of(first), "on the first step")
    print("screenshot: " + s.screenshot("display_large.png"))
    print("a million steps written, opened and stepped to the first")


KINDS = ["長方形", "正方形", "楕円", "円", "丸みのある長方形", "丸みのある正方形"]


def shape_of(line):
    kind, height, width, left, top = (int(v) for v in line.split(b","))
    return "%s、縦幅%d、横幅%d、左%d、上%d" % (KINDS[kind], height, width, left, top)


if __name__ == "__main__":
    ds.run(main)
