/*
 * Gives a row with a disclosure indicator an arrow made by turning a shared picture, and keeps it
 * in the row so that later calls skip the turning.
 */
#include "appearance/CMyBaseUseCell.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "platform/core/ImageRendering.h"

#include <QTransform>

void CMyBaseUseCell::checkGeneralOrRemoveAccessoryView()
{
    if (accessory != Accessory::DisclosureIndicator) {
        accessoryImage = QImage();
        accessoryImageTint = QColor();
        return;
    }
    if (accessoryImage.isNull()) {
        // The search bar's "next" picture points down; the row's arrow
        // points right, into the page the row opens.
        const QImage next = CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), false);
        QImage arrow = next.transformed(QTransform().rotate(-90));
        // Keeps a dense picture at its size in points after the turn.
        arrow.setDevicePixelRatio(next.devicePixelRatio());
        accessoryImage = platform::ImageRendering::withMode(arrow, platform::ImageRendering::isTemplate(next)
                                                                       ? platform::ImageRendering::Mode::Template
                                                                       : platform::ImageRendering::Mode::Automatic);
    }
    // Set on every call with an indicator, so a row whose arrow already exists still follows a
    // change of skin colour.
    accessoryImageTint = CSkinManager::rowArrowColor();
}
