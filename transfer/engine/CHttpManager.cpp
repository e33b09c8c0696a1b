/*
 * Keeps one list of requests under a mutex and hands readers a copy of it.
 */
#include "transfer/engine/CHttpManager.h"

#include "transfer/engine/CAsynchHttp.h"

CHttpManager* CHttpManager::getHttpManager()
{
    static CHttpManager* manager = new CHttpManager;
    return manager;
}

void CHttpManager::addAsynchHttp(CAsynchHttp* request)
{
    QMutexLocker lock(&m_Lock);
    m_Requests.append(request);
}

void CHttpManager::deleteAsynchHttp(CAsynchHttp* request)
{
    {
        // This scope unlocks before the delete, so a destructor calling back here cannot deadlock.
        QMutexLocker lock(&m_Lock);
        if (!m_Requests.removeOne(request))
            return;
    }
    delete request;
}

QList<CAsynchHttp*> CHttpManager::m_AsynchHttp() const
{
    QMutexLocker lock(&m_Lock);
    return m_Requests;
}
