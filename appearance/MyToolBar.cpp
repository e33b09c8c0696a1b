/*
 * Paints a toolbar's background through its palette, with the skin's picture cut to the toolbar's
 * geometry or else the skin's colour.
 */
#include "appearance/MyToolBar.h"

#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"

#include <QPalette>
#include <QWidget>

QImage MyToolBar::getBackImage(const QWidget* toolbar)
{
    const QImage picture = CSkinManager::getSkinManager()->backImage();
    if (!toolbar || picture.isNull())
        return {};
    return CFunction::getTheFrameImageDirect(picture, QRectF(toolbar->geometry()), 1.0);
}

void MyToolBar::didChangeBackImageForIOS7(QWidget* toolbar)
{
    if (!toolbar)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QImage picture = skin->getBackGroundUseImage() ? getBackImage(toolbar) : QImage();
    QPalette pal = toolbar->palette();
    // A null picture means that the skin uses none or that no cut could be had; both fall back to
    // the colour.
    pal.setBrush(QPalette::Window, picture.isNull() ? QBrush(skin->backColor()) : QBrush(picture));
    toolbar->setPalette(pal);
    // Qt fills a plain child widget with its Window brush only when this is on.
    toolbar->setAutoFillBackground(true);
}
