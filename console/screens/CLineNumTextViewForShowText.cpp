/*
 * Hands the base view a query that finds the panel's runner without creating it.
 */
#include "console/screens/CLineNumTextViewForShowText.h"

#include "console/screens/CUseTextPopView.h"

CLineNumTextViewForShowText::CLineNumTextViewForShowText(QWidget* parent)
    : CLineNumTextViewForRunner(parent, []() -> CUseTextPopBase* { return CUseTextPopView::existing(); })
{
}
