#pragma once
#include "foundation/ui/CUseOpForCheckBase.h"

#include <QByteArray>
#include <QString>

// Fetches the control document from the product server at start and puts its
// values into the run-time part of the settings record (never saved). The
// hosts of the settings record are tried in order; every failure is quiet and
// leaves the defaults. Main thread only.
class CUseOpForCheckControlDatas : public CUseOpForCheckBase {
public:
    // Starts the fetch beside the launch when the network is reachable.
    static void checkAndGetTheControlDatas();
    // Requests the document from the next host; stops after the last one.
    static void startHttp();
    // A request's completion with the body (null when it failed).
    static void checkReviewUrl(const QByteArray& data);
    // Applies the parts of a control document that are present and valid.
    static void applyControlDocument(const QString& text);

    // A fetch is under way (a request is out).
    static bool isFetching();
    // The time-out of each request (60 s by default).
    static void setTimeoutMsForTesting(int ms);
};
