#include "appearance/CMyUseCell.h"

#include "appearance/CSkinManager.h"

CMyUseCell::CMyUseCell()
{
    doInit();
}

void CMyUseCell::doInit()
{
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
