#!/usr/bin/python3
"""IDLE's editor as the peer of bench/longline_bench.py, on the file given.
Owns the clipboard (so that the script can time its event loop) and prints
"ready"; on "open" from stdin opens the file in an editor window and prints
"opened" once it is drawn and coloured. The script then sends real keys
through xdotool: this prints "end" once the cursor is at the end of the
first line and drawn, and "typed N" once that line ends with N keys "b"
and Tk has drawn them. With a second argument KEYS (bench/longfile_keys_window.py)
there is no "end": "typed N" comes once the text just before the cursor is
the first N characters of KEYS and Tk has drawn them."""
import sys
import tkinter

from idlelib.filelist import FileList

# The end of the first line. Tk's "1.end" stops at column 1,000,000 of a
# longer line (it said 1.1000000 with the cursor at 1.5000006); "lineend"
# counts the whole line.
LINE_END = "1.0 lineend"


def say(*words):
    print(*words, flush=True)


def main():
    path = sys.argv[1]
    keys = sys.argv[2] if len(sys.argv) > 2 else None
    root = tkinter.Tk()
    root.withdraw()
    root.clipboard_clear()
    root.clipboard_append("probe")
    say("ready")
    state = {"editor": None, "end": False, "typed": 0}

    def opened():
        editor = state["editor"]
        color = getattr(editor, "color", None)
        if color is not None and (color.colorizing or color.after_id is not None):
            root.after(1, opened)
            return
        editor.text.update_idletasks()
        say("opened")
        root.after(5, watch)

    def watch():
        text = state["editor"].text
        if keys:
            n = state["typed"] + 1
            if n <= len(keys) and text.get("insert-%dc" % n, "insert") == keys[:n]:
                text.update_idletasks()
                state["typed"] = n
                say("typed", n)
        elif not state["end"]:
            if text.compare("insert", "==", LINE_END):
                text.update_idletasks()
                state["end"] = True
                say("end")
        else:
            n = state["typed"] + 1
            if text.get("%s-%dc" % (LINE_END, n), LINE_END) == "b" * n:
                text.update_idletasks()
                state["typed"] = n
                say("typed", n)
        root.after(5, watch)

    def command(*_):
        line = sys.stdin.readline()
        if not line:
            root.destroy()
        elif line.strip() == "open":
            state["editor"] = FileList(root).open(path)
            state["editor"].text.update()
            root.after(1, opened)

    root.createfilehandler(sys.stdin, tkinter.READABLE, command)
    root.mainloop()


if __name__ == "__main__":
    main()
