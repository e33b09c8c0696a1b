#pragma once
// Files whose bytes a save must keep wherever the user did not edit: each
// is opened, takes one edit at one place (a key, a typed or pasted text, or
// a command on the selected lines), is saved, and must then hold the
// original bytes plus that edit.
#include "editor/screens/CSelectTextBar.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// What a case does at its place when it has no key.
enum class FileBytesEdit { Key, Outdent, Indent, Comment, Uncomment, Type, Paste };

struct FileBytesCase {
    const char* what;
    QByteArray bytes;
    // The edit goes before the first place this text stands in the editor.
    QString before;
    char key; // '#', '\n' for Return, or 0 for the edit below
    QByteArray saved;
    FileBytesEdit edit = FileBytesEdit::Key;
    // A command's selection runs on to the end of the first place this
    // stands after `before`; the text typed or pasted.
    QString text = {};
};

inline std::vector<FileBytesCase> fileBytesCases()
{
    QByteArray longLine(20000, 'a');
    // Long enough to be joined into fewer paragraphs and parsed on a worker.
    QByteArray manyLines;
    while (manyLines.size() < 300 * 1024)
        manyLines += "y = 1  # one of many lines\n";
    QByteArray manyLinesCrLf = manyLines;
    manyLinesCrLf.replace("\n", "\r\n");
    return {
        {"a long file joined on open: byte-order mark, a line separator in a string",
         "\xef\xbb\xbfs = 'a\xe2\x80\xa8" "b'\n" + manyLines + "z = 2", "s =", '#',
         "\xef\xbb\xbf#s = 'a\xe2\x80\xa8" "b'\n" + manyLines + "z = 2"},
        {"a long CR LF file joined on open, a line with LF and a line separator among them",
         "a = 1\r\n" + manyLinesCrLf + "w = 3\ns = 'a\xe2\x80\xa8" "b'\r\n" + manyLinesCrLf + "z = 2\r\n", "w =", '#',
         "a = 1\r\n" + manyLinesCrLf + "#w = 3\ns = 'a\xe2\x80\xa8" "b'\r\n" + manyLinesCrLf + "z = 2\r\n"},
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
        {"GB 18030 is saved as GB 18030", "s = '\xd6\xd0\xce\xc4'\r\nprint(s)\r\n", "print", '#',
         "s = '\xd6\xd0\xce\xc4'\r\n#print(s)\r\n"},
        {"GB 18030 takes a character beyond the first plane in its four bytes", "s = '\xd6\xd0'\n", "'\n", 0,
         "s = '\xd6\xd0\x94\x39\xfc\x36'\n", FileBytesEdit::Type, QString::fromUtf8("\xf0\x9f\x98\x80")},
        {"a long line cut into paragraphs, CR LF", "x = '" + longLine + "'\r\ny = 1\r\n", "y =", '#',
         "x = '" + longLine + "'\r\n#y = 1\r\n"},
        {"comment: each line keeps its own end", "a = 1\r\nb = 2\nc = 3\r\nd = 4\r\n", "b =", 0,
         "a = 1\r\n#b = 2\n#c = 3\r\nd = 4\r\n", FileBytesEdit::Comment, "c = 3"},
        {"uncomment: each line keeps its own end", "#a\n#b\r\n#c\r\nd\n", "#a", 0, "a\nb\r\nc\r\nd\n",
         FileBytesEdit::Uncomment, "#c"},
        {"indent: each line keeps its own end, CR too", "if x:\r\ny\rz\nw\r\n", "y", 0,
         "if x:\r\n    y\r    z\nw\r\n", FileBytesEdit::Indent, "z"},
        {"outdent: each line keeps its own end", "    y\n    z\r\nw\r\n", "    y", 0, "y\nz\r\nw\r\n",
         FileBytesEdit::Outdent, "z"},
        {"comment over a line with a line separator", "s = 'a\xe2\x80\xa8" "b'\r\nt = 1\nu\r\n", "s =", 0,
         "#s = 'a\xe2\x80\xa8" "b'\r\n#t = 1\nu\r\n", FileBytesEdit::Comment, "t = 1"},
        {"a typed line separator stays one", "s = 'ab'\r\n", "b'", 0, "s = 'a\xe2\x80\xa8" "b'\r\n",
         FileBytesEdit::Type, QString(QChar::LineSeparator)},
        {"a pasted paragraph separator stays one", "s = 'ab'\n", "b'", 0,
         "s = 'a\xe2\x80\xa9" "x\xe2\x80\xa8" "b'\n", FileBytesEdit::Paste,
         QString(QChar::ParagraphSeparator) + QLatin1Char('x') + QChar::LineSeparator},
    };
}

// Places the caret (or selects) and makes the edit through the window, as a
// user does; a command goes through the screen's own way to give it.
inline void typeFileBytesKey(QWidget* window, CUITextViewHighlighting* view, const FileBytesCase& c,
                             const std::function<void(FileBytesEdit)>& command = {})
{
    const QString text = view->plainText();
    const qsizetype at = text.indexOf(c.before);
    view->setFocus();
    view->setSelectedRange(at, 0);
    switch (c.edit) {
    case FileBytesEdit::Key:
        if (c.key == '\n')
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        else
            QTest::keyClick(window->windowHandle(), c.key);
        break;
    case FileBytesEdit::Type:
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_unknown, c.text, Qt::NoModifier);
        break;
    case FileBytesEdit::Paste:
        QApplication::clipboard()->setText(c.text);
        QTest::keyClick(window->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        break;
    default:
        view->setSelectedRange(at, text.indexOf(c.text, at) + c.text.size() - at);
        command(c.edit);
        break;
    }
}

// A single-file page's command for the edit: its selection bar's outdent,
// indent, comment or uncomment, pressed through the window.
inline void pressSelectTextBarCommand(QWidget* top, CSelectTextBar* bar, FileBytesEdit edit)
{
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->isTop(); }));
    const QList<platform::Button*> buttons = bar->navigationItem()->titleView()->findChildren<platform::Button*>();
    ASSERT_EQ(buttons.size(), 6);
    platform::Button* button = buttons.at(int(edit) - int(FileBytesEdit::Outdent));
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
}
