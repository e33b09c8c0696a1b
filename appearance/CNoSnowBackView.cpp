#include "appearance/CNoSnowBackView.h"

bool CNoSnowBackView::isShowAnimation() const
{
    return false;
}
