#pragma once
#include <QSizeF>
#include <QString>

class QFont;
class QPlainTextEdit;
class QTextEdit;
namespace platform {
class ViewController;
}

class CUseOpForDoSomeThing {
public:
    // The app's review page: the review address of the settings filled with
    // the app's own store id, opened in the pop-up web page over the screen
    // (the top-most one when null). No id: nothing opens; answers whether a
    // page was asked for.
    static bool useToMakeScore(platform::ViewController* over = nullptr);
    // That address; null without a store id.
    static QString reviewUrl();
    // The size, in the font, of the part of the cursor's line before the
    // selection start.
    static QSizeF countTextViewIconPoint(const QString& text, int selectionStart, const QFont& font);
    static QSizeF countTextViewIconPoint(const QPlainTextEdit* textView);
    static QSizeF countTextViewIconPoint(const QTextEdit* textView);
};
