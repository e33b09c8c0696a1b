#include "console/CLineNumTextViewForShowText.h"

#include "console/CUseTextPopView.h"

CLineNumTextViewForShowText::CLineNumTextViewForShowText(QWidget* parent) : CLineNumTextViewForRunner(parent)
{
    finishSetup();
}

qint64 CLineNumTextViewForShowText::runnerBoundary() const
{
    return CUseTextPopView::getEnterStartCopyTextLeng();
}

bool CLineNumTextViewForShowText::runnerArmed() const
{
    return CUseTextPopView::isEnterCharStartOrEnd();
}

void CLineNumTextViewForShowText::runnerSetArmed(bool armed)
{
    CUseTextPopView::setEnterCharStartOrend(armed);
}

void CLineNumTextViewForShowText::runnerHandOver(const QString& line)
{
    CUseTextPopView::changeTheEnterSpace(line);
}
