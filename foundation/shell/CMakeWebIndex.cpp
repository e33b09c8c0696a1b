/*
 * Builds a static HTML page per language from an opening, one row for each app and a closing, then
 * writes it to a folder. The apps, their order and their store addresses come from
 * CMyAppController, so the pages follow the same list as the app's own screen.
 */
#include "foundation/shell/CMakeWebIndex.h"

#include "foundation/shell/CMyAppController.h"
#include "platform/core/AtomicFile.h"

#include <QDir>
#include <QUrl>

namespace {

QString webIndexRow(const QVariantMap& app, bool chinese)
{
    // Chosen by the argument and not by the app's current language, so both pages can be made in
    // one run.
    const QString name = app.value(QLatin1String(chinese ? "cnname" : "enname")).toString();
    const QString desc = app.value(QLatin1String(chinese ? "cndesc" : "endesc")).toString();
    const QString icon = app.value(QStringLiteral("icon")).toString();
    const QString store = CMyAppController::storeUrl(CMyAppController::appID(app));
    // The four values go in with one arg() call, which does not search the inserted text for
    // markers. With chained calls, an icon name encoded as "my%20icon.png" would have its "%20"
    // taken for a placeholder.
    return QStringLiteral("<tr><td><img src=\"../appicon/%1\" width=\"57\" height=\"57\" alt=\"\"></td>"
                          "<td><a href=\"%2\">%3</a></td><td>%4</td></tr>\n")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(icon)), store.toHtmlEscaped(), name.toHtmlEscaped(),
             desc.toHtmlEscaped());
}

bool writeWebIndex(const QString& folder, const char* name, const QString& html)
{
    // UTF-8 matches the charset declared in both page openings.
    return platform::AtomicFile::write(QDir(folder).filePath(QLatin1String(name)), html.toUtf8());
}

} // namespace

QString CMakeWebIndex::getBegin()
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\"><title>我们的应用</title></head>\n"
                          "<body><h1>我们的应用</h1>\n<table>\n");
}

QString CMakeWebIndex::getEnBegin()
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Our apps</title></head>\n"
                          "<body><h1>Our apps</h1>\n<table>\n");
}

QString CMakeWebIndex::getEnd()
{
    return QStringLiteral("</table>\n</body></html>\n");
}

QString CMakeWebIndex::getEnEnd()
{
    return getEnd();
}

QString CMakeWebIndex::pageHtml(bool chinese)
{
    // Read again for each page; if the list cannot be read the map is empty and the page has a
    // table without rows.
    const QVariantMap apps = CMyAppController::loadAppDicts();
    QString html = chinese ? getBegin() : getEnBegin();
    for (const QString& key : CMyAppController::sortedKeys(apps))
        html += webIndexRow(apps.value(key).toMap(), chinese);
    return html + (chinese ? getEnd() : getEnEnd());
}

bool CMakeWebIndex::makeChine(const QString& outputFolder)
{
    return writeWebIndex(outputFolder, "myproductscn.html", pageHtml(true));
}

bool CMakeWebIndex::makeEnglish(const QString& outputFolder)
{
    return writeWebIndex(outputFolder, "myproductsen.html", pageHtml(false));
}
