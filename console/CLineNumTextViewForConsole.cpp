/*
 * Binds the shared runner text view to whatever CUseScriptForConsole exists at each call.
 */
#include "console/CLineNumTextViewForConsole.h"

#include "console/CUseScriptForConsole.h"

CLineNumTextViewForConsole::CLineNumTextViewForConsole(QWidget* parent)
    : CLineNumTextViewForRunner(parent, []() -> CUseTextPopBase* { return CUseScriptForConsole::existing(); })
{
}
