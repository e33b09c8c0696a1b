/*
 * Binds the shared runner text view to whatever CUseTextPopView exists at each call.
 */
#include "console/CLineNumTextViewForShowText.h"

#include "console/CUseTextPopView.h"

CLineNumTextViewForShowText::CLineNumTextViewForShowText(QWidget* parent)
    : CLineNumTextViewForRunner(parent, []() -> CUseTextPopBase* { return CUseTextPopView::existing(); })
{
}
