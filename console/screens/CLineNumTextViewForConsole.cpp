/*
 * Binds the text view to the console's runner, looked up at each use.
 */
#include "console/screens/CLineNumTextViewForConsole.h"

#include "console/screens/CUseScriptForConsole.h"

CLineNumTextViewForConsole::CLineNumTextViewForConsole(QWidget* parent)
    : CLineNumTextViewForRunner(parent, []() -> CUseTextPopBase* { return CUseScriptForConsole::existing(); })
{
}
