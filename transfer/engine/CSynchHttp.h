#pragma once
#include "platform/core/UrlSession.h"

#include <QString>
#include <functional>

// An HTTP GET (30 s time-out, no cache) whose three results (body, response,
// error) go to a function on the session's thread.
class CSynchHttp {
public:
    using CallBack = std::function<void(const QByteArray& data, const platform::UrlSession::Result& response,
                                        const QString& error)>;
    static void getDataByHttp(const QString& url, CallBack callBack);
};
