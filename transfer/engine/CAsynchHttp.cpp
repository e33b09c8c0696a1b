/*
 * Each request is registered, started, answered through the main thread and then deleted by the
 * manager, so it owns itself nowhere.
 */
#include "transfer/engine/CAsynchHttp.h"

#include "platform/core/MainThread.h"
#include "platform/core/UrlSession.h"
#include "transfer/engine/CHttpManager.h"

#include <QUrl>

CAsynchHttp* CAsynchHttp::createAsynchHttp(const QString& url, QObject* andObject, CallBack andFunc, int timeoutMs)
{
    auto* request = new CAsynchHttp;
    request->m_TimeoutMs = timeoutMs;
    request->setM_Url(url);
    request->setM_Object(andObject);
    request->setM_CallBackFunc(std::move(andFunc));
    // Must precede start(): the reply can arrive on another thread and ends by removing this
    // entry.
    CHttpManager::getHttpManager()->addAsynchHttp(request);
    request->start();
    return request;
}

void CAsynchHttp::start()
{
    platform::UrlSession::dataTask(QUrl(m_UrlValue), m_TimeoutMs, [this](const platform::UrlSession::Result& result) {
        doCallBack(result.data);
    });
}

void CAsynchHttp::doCallBack(const QByteArray& data)
{
    // Capturing data by reference works only because this call blocks until the lambda has run.
    platform::MainThread::postAndWait([this, &data] {
        if (m_ObjectValue && m_CallBackFuncValue)
            m_CallBackFuncValue(data);
    });
    // Deletes this, so it must stay last.
    CHttpManager::getHttpManager()->deleteAsynchHttp(this);
}
