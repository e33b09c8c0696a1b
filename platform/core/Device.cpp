/*
 * Answers questions about the device from a few process-wide values behind one mutex, with a
 * fallback wherever nothing usable has been set. The idiom is settled by init or setIdiom, the
 * window is registered from outside, and the languages are worked out at the first request and
 * then kept. The mutex is not recursive, so code that holds it reads the globals directly instead
 * of calling another locking method.
 */
#include "platform/core/Device.h"

#include "platform/core/PlatformPaths.h"

#include <QGuiApplication>
#include <QMutex>
#include <QNetworkInterface>
#include <QPointer>
#include <QScreen>
#include <QSysInfo>

namespace platform {

namespace {
QMutex g_deviceLock;
Device::Idiom g_idiom = Device::Idiom::Pad;
// The main window, and the same as the widget callers get back while it lives.
QPointer<QObject> g_window;
QWidget* g_windowWidget = nullptr;
QStringList g_languages;
// True for a list worked out from the environment as well as for one given by a caller; later
// changes to the environment go unseen while it holds.
bool g_languagesSet = false;

Device::Idiom parseIdiom(const QString& s, Device::Idiom fallback)
{
    const QString v = s.trimmed().toLower();
    if (v == QLatin1String("phone") || v == QLatin1String("iphone"))
        return Device::Idiom::Phone;
    if (v == QLatin1String("pad") || v == QLatin1String("ipad"))
        return Device::Idiom::Pad;
    return fallback;
}
} // namespace

// The environment is asked only when the option is empty: an unrecognised value such as "tv" gives
// Pad at once.
void Device::init(const QStringList& arguments)
{
    QString v = PlatformPaths::optionValue(arguments, QStringLiteral("--device"));
    if (v.isEmpty())
        v = qEnvironmentVariable("TARNVEL_DEVICE");
    setIdiom(parseIdiom(v, Idiom::Pad));
}

Device::Idiom Device::idiom()
{
    QMutexLocker lock(&g_deviceLock);
    return g_idiom;
}

void Device::setIdiom(Idiom idiom)
{
    QMutexLocker lock(&g_deviceLock);
    g_idiom = idiom;
}

QSize Device::defaultScreenSize(Idiom idiom)
{
    return idiom == Idiom::Phone ? QSize(390, 844) : QSize(1024, 768);
}

QSize Device::screenSize()
{
    QMutexLocker lock(&g_deviceLock);
    if (g_window) {
        // Read as a property because only a QObject is known here; a missing property gives an
        // invalid size, which falls through to the default.
        const QSize size = g_window->property("size").toSize();
        if (size.width() > 0 && size.height() > 0)
            return size;
    }
    return defaultScreenSize(g_idiom);
}

void Device::setMainWindowObject(QObject* object, QWidget* widget)
{
    QMutexLocker lock(&g_deviceLock);
    g_window = object;
    g_windowWidget = widget;
}

QWidget* Device::mainWindow()
{
    QMutexLocker lock(&g_deviceLock);
    // The QPointer turns null when the window is destroyed but the raw widget pointer does not, so
    // the first decides whether the second may be handed out.
    return g_window ? g_windowWidget : nullptr;
}

qreal Device::screenScale()
{
    // Without an application, or with one that has no GUI, the cast gives null and the scale is
    // 1.0.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen())
            return s->devicePixelRatio();
    }
    return 1.0;
}

// "zh_TW.UTF-8" loses its codeset, becomes "zh-TW" and ends as "zh-Hant-TW"; "C" and an empty
// locale give "en".
QString Device::languageTagFromLocale(const QString& locale)
{
    QString s = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    s.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (s.isEmpty() || s == QLatin1String("C") || s == QLatin1String("POSIX"))
        return QStringLiteral("en");
    QStringList parts = s.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("en");
    parts[0] = parts[0].toLower();
    if (parts[0] == QLatin1String("zh")) {
        // A second part of four characters counts as the script, so "zh_Hans" gets no other; a
        // bare "zh" gets Hans.
        const bool hasScript = parts.size() > 1 && parts[1].size() == 4;
        if (!hasScript) {
            const QString region = parts.size() > 1 ? parts[1].toUpper() : QString();
            const bool traditional = region == QLatin1String("TW") || region == QLatin1String("HK")
                || region == QLatin1String("MO");
            parts.insert(1, traditional ? QStringLiteral("Hant") : QStringLiteral("Hans"));
        }
    }
    // Length alone tells script from region: "hant" becomes "Hant", "gb" becomes "GB", and "419"
    // stays as it is.
    for (int i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4)
            parts[i] = parts[i].left(1).toUpper() + parts[i].mid(1).toLower();
        else if (parts[i].size() == 2)
            parts[i] = parts[i].toUpper();
    }
    return parts.join(QLatin1Char('-'));
}

QStringList Device::preferredLanguages()
{
    {
        QMutexLocker lock(&g_deviceLock);
        if (g_languagesSet)
            return g_languages;
    }
    QStringList out;
    const QString explicitList = qEnvironmentVariable("TARNVEL_LANGUAGES");
    // These entries are taken as written, without languageTagFromLocale, so they must already be
    // in the final form.
    if (!explicitList.isEmpty()) {
        for (const QString& l : explicitList.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            out << l;
    } else {
        for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const QString v = qEnvironmentVariable(var);
            if (v.isEmpty())
                continue;
            for (const QString& l : v.split(QLatin1Char(':'), Qt::SkipEmptyParts))
                out << languageTagFromLocale(l);
            // The first variable that is not empty decides alone; the later ones are not merged
            // in.
            break;
        }
    }
    if (out.isEmpty())
        out << QStringLiteral("en");
    QMutexLocker lock(&g_deviceLock);
    g_languages = out;
    g_languagesSet = true;
    return out;
}

void Device::setPreferredLanguages(const QStringList& languages)
{
    QMutexLocker lock(&g_deviceLock);
    g_languages = languages;
    // An empty list drops the stored one, so the next request reads the environment again.
    g_languagesSet = !languages.isEmpty();
}

QString Device::systemVersion()
{
    return QSysInfo::productVersion();
}

QList<QPair<QString, QString>> Device::ipv4Interfaces()
{
    QList<QPair<QString, QString>> out;
    const auto ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : ifaces) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (!iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& e : iface.addressEntries()) {
            const QHostAddress a = e.ip();
            // An interface with two such addresses appears twice under the same name.
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                out.append({iface.name(), a.toString()});
        }
    }
    return out;
}

} // namespace platform
