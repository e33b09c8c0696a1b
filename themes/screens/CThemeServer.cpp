/*
 * Builds the two request addresses from the configured base address and sends both requests
 * through one function. An unusable base makes the address empty, and send() turns that into a
 * null reply, so callers need just one failure path.
 */
#include "themes/screens/CThemeServer.h"

#include "foundation/engine/CGlobals.h"
#include "themes/engine/COneThemeData.h"
#include "transfer/engine/CAsynchHttp.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// Zero leaves kTimeoutMs in force.
int g_ThemeServerTimeoutMs = 0;

// The server's base address ending in "/", or empty unless it is http(s).
QString themeServerBase()
{
    const QString base = CGlobals::getGlobals()->getThemeServerUrl();
    // Strict parsing refuses a malformed address instead of repairing it.
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return QString();
    return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}

QString themeQueryValue(const QString& value)
{
    // Keeps separators inside a value from splitting the query: "a&b" becomes "a%26b". The result
    // is plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString CThemeServer::listUrl(int page)
{
    const QString base = themeServerBase();
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("see.aspx?type=1&page=%1").arg(page);
}

QString CThemeServer::uploadUrl(const QString& email, const QString& themeString)
{
    const QString base = themeServerBase();
    if (base.isEmpty())
        return QString();
    // Both values go in with one arg() call. With chained calls, a percent escape in the first
    // value could be taken for a place marker.
    return base + QStringLiteral("update.aspx?name=%1&color=%2")
                      .arg(themeQueryValue(email), themeQueryValue(themeString));
}

void CThemeServer::requestPage(int page, QObject* target, Reply reply)
{
    send(listUrl(page), target, std::move(reply));
}

void CThemeServer::upload(const QString& email, const QString& themeString, QObject* target, Reply reply)
{
    send(uploadUrl(email, themeString), target, std::move(reply));
}

long long CThemeServer::uploadResult(const QByteArray& body)
{
    return COneThemeData::leadingInteger(QString::fromUtf8(body));
}

void CThemeServer::setTimeoutMsForTesting(int ms)
{
    g_ThemeServerTimeoutMs = ms;
}

void CThemeServer::send(const QString& url, QObject* target, Reply reply)
{
    // The deferred reply never runs inside the caller's own call, and using target as context
    // drops it if target is destroyed first.
    if (url.isEmpty()) {
        // No server: the same answer as a failed request, after this turn.
        QTimer::singleShot(0, target, [reply = std::move(reply)] { reply(QByteArray()); });
        return;
    }
    CAsynchHttp::createAsynchHttp(url, target, std::move(reply),
                                  g_ThemeServerTimeoutMs > 0 ? g_ThemeServerTimeoutMs : kTimeoutMs);
}
