/*
 * Adds a paste action to the copy label's own actions and menu.
 */
#include "appearance/CMyLabel.h"

#include "foundation/engine/CLanguageManager.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

bool CMyLabel::canPerformAction(const QString& action) const
{
    return CCopyLabel::canPerformAction(action) || action == QLatin1String("paste:");
}

void CMyLabel::paste()
{
    const QString text = QApplication::clipboard()->text();
    // A clipboard without text gives a null string and leaves the label alone; an empty but
    // non-null text clears it.
    if (!text.isNull())
        setText(text);
}

void CMyLabel::addMenuItems(QMenu* menu)
{
    CCopyLabel::addMenuItems(menu);
    menu->addAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("paste")), this, [this] { paste(); });
}
