/*
 * Keeps at most one QTranslator for Qt's own texts installed, removing the old one before loading
 * the next. use() makes the change at once on the application's thread and otherwise queues it
 * there, so a call from another thread returns before the change is made. current() gives the name
 * last installed.
 */
#include "platform/core/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTranslator>

namespace platform {

namespace {

QPointer<QTranslator>& installed()
{
    // The application owns the translator, so this pointer turns null when the application is
    // destroyed first.
    static QPointer<QTranslator> translator;
    return translator;
}

QString& installedName()
{
    static QString name;
    return name;
}

void useOnAppThread(const QString& localeName)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installedName() == localeName)
        return;
    if (QTranslator* old = installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    // Cleared before the load: a failed load then leaves English under an empty name, and the same
    // name is tried afresh next time.
    installedName().clear();
    if (localeName.isEmpty() || localeName.startsWith(QLatin1String("en")))
        return;
    auto* translator = new QTranslator(app);
    // "qt" names the catalogues of every Qt module (qtbase, qtmultimedia, ...).
    if (!translator->load(QLocale(localeName), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    installedName() = localeName;
}

} // namespace

void QtTranslations::use(const QString& localeName)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        useOnAppThread(localeName);
    else
        QMetaObject::invokeMethod(app, [localeName] { useOnAppThread(localeName); }, Qt::QueuedConnection);
}

QString QtTranslations::current()
{
    return installedName();
}

} // namespace platform
