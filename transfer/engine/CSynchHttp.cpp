/*
 * Starts the request through UrlSession and spreads its single result over the callback's three
 * arguments; an empty callback is skipped.
 */
#include "transfer/engine/CSynchHttp.h"

#include <QUrl>

void CSynchHttp::getDataByHttp(const QString& url, CallBack callBack)
{
    platform::UrlSession::dataTask(QUrl(url), 30000, [callBack = std::move(callBack)](const platform::UrlSession::Result& r) {
        if (callBack)
            callBack(r.data, r, r.error);
    });
}
