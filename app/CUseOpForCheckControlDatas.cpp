/*
 * Asks a list of hosts, one after another, for a text document and copies three of its parts into
 * the global settings. After a reachability check, startHttp sends one request, and checkReviewUrl
 * either calls startHttp again for the next host or hands the decoded text to
 * applyControlDocument. The host list, the index of the next host and the fetching flag are shared
 * by these steps without a lock.
 */
#include "app/CUseOpForCheckControlDatas.h"

#include "foundation/engine/CGlobals.h"
#include "transfer/engine/CAsynchHttp.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>

namespace {

int g_hostIndex = 0;
QStringList g_hosts;
bool g_fetching = false;
int g_timeoutMs = 60000;

const int kUseWebAppPart = 4;
const int kMainUrlPart = 5;
const int kGZHUrlPart = 6;

// The main host is put into links the app opens: a bare host name, with an
// optional port, and nothing else.
bool isHostName(const QString& text)
{
    // Each dot-separated label must start and end with a letter or digit: "a-b.example:8080"
    // passes, while "-a.example", "a..b" and "a.example/x" do not.
    static const QRegularExpression host(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*(?::[0-9]{1,5})?$"));
    return host.match(text).hasMatch();
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

void CUseOpForCheckControlDatas::checkAndGetTheControlDatas()
{
    if (g_fetching)
        return;
    // Fetching from the question on: the answer comes in a later turn.
    g_fetching = true;
    baseNetJudgeSoon(QCoreApplication::instance(), [](bool reachable) {
        if (!reachable) {
            g_fetching = false;
            return;
        }
        g_hosts = CGlobals::getGlobals()->getControlHosts();
        g_hostIndex = 0;
        startHttp();
    });
}

void CUseOpForCheckControlDatas::startHttp()
{
    if (g_hostIndex >= g_hosts.size()) {
        g_fetching = false;
        return;
    }
    const QString url = QStringLiteral("http://%1/funcs/controldatas2.php?language=%2")
                            .arg(g_hosts.at(g_hostIndex))
                            .arg(CGlobals::getGlobals()->languageType());
    // Advanced before the request goes out, so a failed answer that calls startHttp again reaches
    // the next host. With two hosts the third call finds index 2 and ends the fetch.
    ++g_hostIndex;
    g_fetching = true;
    CAsynchHttp::createAsynchHttp(url, QCoreApplication::instance(), &checkReviewUrl, g_timeoutMs);
}

void CUseOpForCheckControlDatas::checkReviewUrl(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = data.isNull() ? QString() : QString(utf8.decode(data));
    // hasError is meaningful only after the decoding above. An empty body that is not null counts
    // as an answer: it ends the fetch and changes nothing.
    if (data.isNull() || utf8.hasError() || text.contains(QLatin1String("404 Not Found"))) {
        startHttp();
        return;
    }
    g_fetching = false;
    applyControlDocument(text);
}

void CUseOpForCheckControlDatas::applyControlDocument(const QString& text)
{
    // "a;;b;;c;;d;;1;;" splits into six pieces, so part 4 is present (6 > 5); without the last
    // ";;" there are five and it is ignored.
    const QStringList parts = text.split(QStringLiteral(";;"));
    // A part counts only when the document goes on after it: a server ends
    // the document with ";;".
    auto present = [&parts](int part) { return parts.size() > part + 1; };
    CGlobals* g = CGlobals::getGlobals();
    if (present(kUseWebAppPart)) {
        bool ok = false;
        const int value = parts.at(kUseWebAppPart).trimmed().toInt(&ok);
        if (ok && value >= 0)
            g->setIsUseWebApp(value);
    }
    if (present(kMainUrlPart)) {
        const QString host = parts.at(kMainUrlPart).trimmed();
        if (isHostName(host))
            g->setMainUrl(host);
    }
    if (present(kGZHUrlPart)) {
        const QString page = parts.at(kGZHUrlPart).trimmed();
        if (isWebAddress(page))
            g->setGZHUrl(page);
    }
}

bool CUseOpForCheckControlDatas::isFetching()
{
    return g_fetching;
}

void CUseOpForCheckControlDatas::setTimeoutMsForTesting(int ms)
{
    g_timeoutMs = ms;
}
