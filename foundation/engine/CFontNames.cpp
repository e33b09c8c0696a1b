/*
 * Looks up font families in QFontDatabase, which needs a QGuiApplication; without one, both
 * methods give fixed answers instead.
 */
#include "foundation/engine/CFontNames.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

QString CFontNames::systemFontName()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return QStringLiteral("Sans Serif");
}

bool CFontNames::fontExists(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    // The system font counts as existing even if families() does not list it.
    return name == systemFontName() || QFontDatabase::families().contains(name, Qt::CaseInsensitive);
}
