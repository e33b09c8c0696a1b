#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>

class QObject;
class QWidget;

namespace platform {

// Facts about the device the app pretends to run on: the idiom (phone or
// pad), the screen (the main window's client area) and the preferred
// languages.
class Device {
public:
    enum class Idiom { Phone, Pad };

    // --device phone|pad, else TARNVEL_DEVICE, else pad.
    static void init(const QStringList& arguments);
    static Idiom idiom();
    static void setIdiom(Idiom idiom);
    static bool isPad() { return idiom() == Idiom::Pad; }
    static bool isPhone() { return idiom() == Idiom::Phone; }

    // The default window size of the idiom: 390x844 (phone), 1024x768 (pad).
    static QSize defaultScreenSize(Idiom idiom);
    // The main window's client area; the idiom's default before a window exists.
    static QSize screenSize();
    // The window is kept as the object it is (this side sees no widgets) and
    // as the widget it is, given where its type is known.
    template <typename W>
    static void setMainWindow(W* window) { setMainWindowObject(window, window); }
    static void setMainWindow(std::nullptr_t) { setMainWindowObject(nullptr, nullptr); }
    static QWidget* mainWindow();
    static bool isPortrait() { const QSize s = screenSize(); return s.height() >= s.width(); }
    static qreal screenScale();

    // The preferred languages in BCP 47 form with script ("zh-Hans-CN",
    // "zh-Hant-TW", "en-GB"), from TARNVEL_LANGUAGES, LANGUAGE, LC_ALL,
    // LC_MESSAGES or LANG.
    static QStringList preferredLanguages();
    static void setPreferredLanguages(const QStringList& languages);
    // "ll_RR.codeset" / "ll-RR" / "zh_Hans" -> BCP 47 with the Chinese script filled in.
    static QString languageTagFromLocale(const QString& locale);

    static QString systemVersion();
    // IPv4 addresses of the non-loopback interfaces, in interface order, with their names.
    static QList<QPair<QString, QString>> ipv4Interfaces();

private:
    static void setMainWindowObject(QObject* object, QWidget* widget);
};

} // namespace platform
