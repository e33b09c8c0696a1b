/*
 * Gives a table the skin's picture or its plain colour, resetting the other so that a change of
 * skin leaves nothing behind.
 */
#include "appearance/MyTableView.h"

#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "platform/widgets/TableView.h"

void MyTableView::changeViewBack(platform::TableView* table)
{
    if (!table)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    if (skin->getBackGroundUseImage() && !skin->backImage().isNull()) {
        table->setBackgroundColor(Qt::transparent);
        // The cut fits the table's geometry at this moment; after a move or resize it has to be
        // made again.
        table->setBackgroundImage(CFunction::getTheFrameImageDirect(skin->backImage(), QRectF(table->geometry()), 1.0));
    } else {
        table->setBackgroundImage(QImage());
        table->setBackgroundColor(skin->backColor());
    }
}
