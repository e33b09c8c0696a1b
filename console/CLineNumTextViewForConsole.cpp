#include "console/CLineNumTextViewForConsole.h"

#include "console/CUseScriptForConsole.h"

CLineNumTextViewForConsole::CLineNumTextViewForConsole(QWidget* parent) : CLineNumTextViewForRunner(parent)
{
    finishSetup();
}

qint64 CLineNumTextViewForConsole::runnerBoundary() const
{
    return CUseScriptForConsole::getEnterStartCopyTextLeng();
}

bool CLineNumTextViewForConsole::runnerArmed() const
{
    return CUseScriptForConsole::isEnterCharStartOrEnd();
}

void CLineNumTextViewForConsole::runnerSetArmed(bool armed)
{
    CUseScriptForConsole::setEnterCharStartOrend(armed);
}

void CLineNumTextViewForConsole::runnerHandOver(const QString& line)
{
    CUseScriptForConsole::changeTheEnterSpace(line);
}
