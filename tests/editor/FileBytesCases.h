#pragma once
// Files whose bytes a save must keep wherever the user did not edit: each
// is opened, takes one key at one place, is saved, and must then hold the
// original bytes plus that key.
#include "editor/text/CUITextViewHighlighting.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <vector>

struct FileBytesCase {
    const char* what;
    QByteArray bytes;
    // The key goes before the first place this text stands in the editor.
    QString before;
    char key; // '#', or '\n' for Return
    QByteArray saved;
};

inline std::vector<FileBytesCase> fileBytesCases()
{
    QByteArray longLine(20000, 'a');
    return {
        {"CR LF", "import os\r\nprint(1)\r\n", "print", '#', "import os\r\n#print(1)\r\n"},
        {"LF, no line end at the end", "a = 1\nb = 2", "b =", '#', "a = 1\n#b = 2"},
        {"CR", "a = 1\rb = 2\r", "b =", '#', "a = 1\r#b = 2\r"},
        {"mixed: each line keeps its end, a new one takes the most common", "a\r\nb\nc\r\nd\r\ne", "c", '\n',
         "a\r\nb\n\r\nc\r\nd\r\ne"},
        {"byte-order mark", "\xef\xbb\xbfx = 1\r\n", "x", '#', "\xef\xbb\xbf#x = 1\r\n"},
        {"a second byte-order mark is the text's", "\xef\xbb\xbf\xef\xbb\xbfx = 1\n", "x", '#',
         "\xef\xbb\xbf\xef\xbb\xbf#x = 1\n"},
        {"line and paragraph separators in a string", "s = 'a\xe2\x80\xa8" "b\xe2\x80\xa9" "c'\nprint(s)\n", "print", '#',
         "s = 'a\xe2\x80\xa8" "b\xe2\x80\xa9" "c'\n#print(s)\n"},
        {"tabs", "def f():\n\treturn 1\n", "return", '#', "def f():\n\t#return 1\n"},
        {"GB 18030 is saved as UTF-8", "s = '\xd6\xd0\xce\xc4'\r\nprint(s)\r\n", "print", '#',
         "s = '\xe4\xb8\xad\xe6\x96\x87'\r\n#print(s)\r\n"},
        {"a long line cut into paragraphs, CR LF", "x = '" + longLine + "'\r\ny = 1\r\n", "y =", '#',
         "x = '" + longLine + "'\r\n#y = 1\r\n"},
    };
}

// Places the caret and types the key through the window, as a user does.
inline void typeFileBytesKey(QWidget* window, CUITextViewHighlighting* view, const FileBytesCase& c)
{
    const qsizetype at = view->plainText().indexOf(c.before);
    view->setFocus();
    view->setSelectedRange(at, 0);
    if (c.key == '\n')
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    else
        QTest::keyClick(window->windowHandle(), c.key);
}
