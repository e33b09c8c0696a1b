#include "appearance/CMyBaseUseCell.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"

void CMyBaseUseCell::checkGeneralOrRemoveAccessoryView()
{
    if (accessory != Accessory::DisclosureIndicator) {
        accessoryImage = QImage();
        accessoryImageTint = QColor();
        return;
    }
    if (accessoryImage.isNull())
        accessoryImage = CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), false);
    accessoryImageTint = CSkinManager::getSkinManager()->textNoMoreImportColor();
}
