/*
 * Opens the app's review page and measures the text that stands before a cursor on its line.
 * useToMakeScore gives up when reviewUrl has no address, and the two editor overloads hand their
 * plain text, selection start and font to the measuring overload.
 */
#include "foundation/shell/CUseOpForDoSomeThing.h"

#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CSelfSettingData.h"
#include "foundation/shell/CUseOpForPubFuncs.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextEdit>

QString CUseOpForDoSomeThing::reviewUrl()
{
    const QString id = CSelfSettingData().getId();
    if (id.isEmpty())
        return QString();
    return CGlobals::getGlobals()->getReviewUrl().replace(QLatin1String("%@"), id);
}

bool CUseOpForDoSomeThing::useToMakeScore(platform::ViewController* over)
{
    const QString url = reviewUrl();
    if (url.isEmpty())
        return false;
    CUseOpForPubFuncs::showWebViewPopController(over ? over : CFunction::getNeedUseViewController(), url);
    return true;
}

QSizeF CUseOpForDoSomeThing::countTextViewIconPoint(const QString& text, int selectionStart, const QFont& font)
{
    const QString before = text.left(qBound(0, selectionStart, int(text.size())));
    // Without a newline lastIndexOf gives -1, so the line starts at 0. For "ab\ncd" and start 4,
    // the part before is "ab\nc", the line starts at 3 and only "c" is measured.
    const qsizetype lineStart = before.lastIndexOf(QLatin1Char('\n')) + 1;
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(before.mid(lineStart)), metrics.height());
}

QSizeF CUseOpForDoSomeThing::countTextViewIconPoint(const QPlainTextEdit* textView)
{
    if (!textView)
        return {};
    return countTextViewIconPoint(textView->toPlainText(), textView->textCursor().selectionStart(), textView->font());
}

QSizeF CUseOpForDoSomeThing::countTextViewIconPoint(const QTextEdit* textView)
{
    if (!textView)
        return {};
    return countTextViewIconPoint(textView->toPlainText(), textView->textCursor().selectionStart(), textView->font());
}
