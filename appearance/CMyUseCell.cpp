/*
 * Gives a list row its look in two steps: construction sets the clear background and the arrow,
 * and flushMyCellDo later applies the skin's colour and font and settles the accessory.
 */
#include "appearance/CMyUseCell.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "platform/core/ImageRendering.h"

CMyUseCell::CMyUseCell()
{
    doInit();
}

void CMyUseCell::doInit()
{
    // A default QColor is invalid, which stands here for no fill.
    backgroundColor = QColor();
    accessory = Accessory::DisclosureIndicator;
}

void CMyUseCell::flushMyCellDo()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    textColor = skin->textColor();
    font = CSkinManager::fontForSizeOrType(0, skin->font());
    checkGeneralOrRemoveAccessoryView();
}

void CMyUseCell::setMarker(const QColor& tint)
{
    image = platform::ImageRendering::withMode(
        CImageManager::getOrCreatePubColorImage(QStringLiteral("node/tableicon.png"), true),
        platform::ImageRendering::Mode::Template);
    imageTint = tint;
}

void CMyUseCell::setSwitchRow()
{
    accessory = Accessory::None;
    checkGeneralOrRemoveAccessoryView();
    selectable = false;
}
