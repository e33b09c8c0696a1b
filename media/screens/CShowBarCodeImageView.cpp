/*
 * Tells a tap on the picture from a long press by means of a single-shot timer. A press starts the
 * timer and a release stops it; if it runs out first, it sets m_LongPressed and opens the menu,
 * and the release then does nothing more. Editing and sharing go to the delegate, while saving
 * goes straight to the album.
 */
#include "media/screens/CShowBarCodeImageView.h"

#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CImageSelectController.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

CShowBarCodeImageView::CShowBarCodeImageView(QWidget* parent) : platform::ImageView(parent)
{
    setUserInteractionEnabled(true);
    m_LongPress = new QTimer(this);
    m_LongPress->setSingleShot(true);
    m_LongPress->setInterval(300);
    connect(m_LongPress, &QTimer::timeout, this, [this] {
        m_LongPressed = true;
        showEditMenu(m_PressAt);
    });
}

void CShowBarCodeImageView::setDelegate(CShowBarCodeImageViewDelegate* delegate, const QString& andNoteText)
{
    m_Delegate = delegate;
    m_NoteString = andNoteText;
}

void CShowBarCodeImageView::share()
{
    if (m_Delegate)
        m_Delegate->doShareFromBarCodeImageView(m_NoteString, image());
}

void CShowBarCodeImageView::saveToLib()
{
    if (!image().isNull())
        CImageSelectController::saveImageToAlbum(image());
}

void CShowBarCodeImageView::showEditMenu(const QPoint& at)
{
    setFocus(Qt::OtherFocusReason);
    auto* menu = new QMenu(this);
    // popup() returns at once and a new menu is built on each call, so the menu has to delete
    // itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("share")), this,
                    &CShowBarCodeImageView::share);
    menu->addAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("savePthoto")), this,
                    &CShowBarCodeImageView::saveToLib);
    menu->popup(mapToGlobal(at));
}

void CShowBarCodeImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return platform::ImageView::mousePressEvent(event);
    m_LongPressed = false;
    m_PressAt = event->position().toPoint();
    m_LongPress->start();
}

void CShowBarCodeImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return platform::ImageView::mouseReleaseEvent(event);
    // A release after 120 ms inside the view is a tap and opens editing. After 400 ms the flag is
    // already set, so only the menu appears. A release outside the view cancels the tap.
    m_LongPress->stop();
    if (!m_LongPressed && rect().contains(event->position().toPoint()) && m_Delegate)
        m_Delegate->doEditForBarCodeImageView(image());
}

void CShowBarCodeImageView::contextMenuEvent(QContextMenuEvent* event)
{
    showEditMenu(event->pos());
}
