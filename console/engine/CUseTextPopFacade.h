/*
 * Static entry points for callers that hold no runner pointer: the template argument names the
 * runner class, and each call asks it anew for its runner, so no pointer is cached here between
 * calls.
 */
#pragma once
#include "console/engine/CUseTextPopBase.h"
#include "platform/core/NamedThread.h"

// The class methods a runner kind shares: each forwards to the kind's runner
// (Runner::existing()) and does nothing, or gives the default, before it
// exists. The input fields are taken under the runner's lock.
template <class Runner>
class CUseTextPopFacade : public CUseTextPopBase {
public:
    static void initForEnterGlobal(bool showKeyboard)
    {
        if (Runner* r = Runner::existing())
            r->initForEnter(showKeyboard);
    }
    static void changeTheEnterSpace(const QString& line)
    {
        if (Runner* r = Runner::existing())
            r->changeTheEnterSpaceLocked(line);
    }
    static QByteArray getEnterSpace(bool dropNewline)
    {
        Runner* r = Runner::existing();
        return r ? r->takeEnterSpace(dropNewline) : QByteArray();
    }
    static bool isEnterEndGlobal()
    {
        Runner* r = Runner::existing();
        // With no runner the line counts as entered, so a loop waiting on this ends instead of
        // waiting for input that cannot come.
        return r ? r->isEnterEnd() : true;
    }
    static bool isEnterCharStartOrEnd()
    {
        Runner* r = Runner::existing();
        return r ? r->getEnterCharStartOrEnd() : false;
    }
    static void setEnterCharStartOrend(bool armed)
    {
        if (Runner* r = Runner::existing())
            r->setEnterCharStartOrEndLocked(armed);
    }
    static qint64 getEnterStartCopyTextLeng()
    {
        Runner* r = Runner::existing();
        // The base must be named: in a Runner derived from this template, the plain name finds
        // this static method first, which would call itself without end.
        return r ? r->CUseTextPopBase::getEnterStartCopyTextLeng() : 0;
    }
    static void changeStartCopyTextGlobal()
    {
        if (Runner* r = Runner::existing())
            r->changeStartCopyText();
    }
    static bool getStopExText()
    {
        Runner* r = Runner::existing();
        // The answer is about the calling thread, so a run has to ask from its own script thread;
        // any other thread is told to stop.
        return r ? r->isStopFor(platform::NamedThread::current()) : false;
    }
    static void printChat(const QByteArray& utf8)
    {
        if (Runner* r = Runner::existing())
            r->printChar(utf8);
    }
};
