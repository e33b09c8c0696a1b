/*
 * Answers a long press with a popup menu under the label, whose copy entry puts the label's text
 * on the clipboard.
 */
#include "appearance/CCopyLabel.h"

#include "foundation/engine/CLanguageManager.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

CCopyLabel::CCopyLabel(QWidget* parent) : CMyLabelBase(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

bool CCopyLabel::canPerformAction(const QString& action) const
{
    return action == QLatin1String("copy:");
}

void CCopyLabel::putOnClipboard(const QString& text)
{
    auto* data = new QMimeData;
    // The bytes go in under an explicit type name and setText adds the standard text format, so
    // readers of either find the text.
    data->setData(QStringLiteral("public.utf8-plain-text"), text.toUtf8());
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
}

void CCopyLabel::copy()
{
    putOnClipboard(text());
}

void CCopyLabel::addMenuItems(QMenu* menu)
{
    menu->addAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("copy")), this, [this] { copy(); });
}

void CCopyLabel::handleLongPress()
{
    setFocus(Qt::OtherFocusReason);
    // Null if the last menu has already deleted itself on closing, since m_Menu is a QPointer.
    if (m_Menu)
        m_Menu->deleteLater();
    m_Menu = new QMenu(this);
    m_Menu->setAttribute(Qt::WA_DeleteOnClose);
    addMenuItems(m_Menu);
    m_Menu->popup(mapToGlobal(QPoint(width() / 2, height())));
}
