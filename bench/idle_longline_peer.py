#!/usr/bin/python3
"""IDLE's editor going through the steps of bench/LongLineBench.cpp on the
file given: open (until the text is shown), colour (until the colourizer
is done), scroll (the view to the end in 20 moves, each shown), type (ten
keys at the end of the first line). Prints the same phase lines; owns the
clipboard so that bench/longline_bench.py can time its event loop."""
import sys
import time
import tkinter

from idlelib.filelist import FileList


def phase(name, what, ok=True):
    if what == "begin":
        print("phase %s begin %.6f" % (name, time.monotonic()), flush=True)
    else:
        print("phase %s end %.6f %s" % (name, time.monotonic(), "ok" if ok else "failed"), flush=True)


def settle(root, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        root.update()
        time.sleep(0.005)


def main():
    path = sys.argv[1]
    root = tkinter.Tk()
    root.withdraw()
    root.clipboard_clear()
    root.clipboard_append("probe")
    settle(root, 0.3)
    print("ready", flush=True)
    settle(root, 0.3)

    flist = FileList(root)
    phase("open", "begin")
    editor = flist.open(path)
    text = editor.text
    text.update()  # mapped and drawn
    phase("open", "end", text.winfo_ismapped() and int(text.index("end-1c").split(".")[0]) >= 1)

    phase("colour", "begin")
    color = getattr(editor, "color", None)
    while color is not None and (color.colorizing or color.after_id is not None):
        root.update()
        time.sleep(0.001)
    phase("colour", "end")
    settle(root, 0.3)

    phase("scroll", "begin")
    for i in range(1, 21):
        text.yview_moveto(i / 20.0)
        text.update()
    phase("scroll", "end")
    settle(root, 0.3)

    text.mark_set("insert", "1.end")
    text.focus_force()
    settle(root, 0.3)
    phase("type", "begin")
    for _ in range(10):
        text.event_generate("<KeyPress>", keysym="b")
        text.update()
        settle(root, 0.03)
    phase("type", "end", text.get("1.end-10c", "1.end") == "b" * 10)
    settle(root, 0.3)
    editor.set_saved(True)
    editor._close()
    root.destroy()


if __name__ == "__main__":
    main()
