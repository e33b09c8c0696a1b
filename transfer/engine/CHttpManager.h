#pragma once
#include <QList>
#include <QMutex>

class CAsynchHttp;

// Keeps every running CAsynchHttp until its answer has been delivered.
class CHttpManager {
public:
    static CHttpManager* getHttpManager();

    void addAsynchHttp(CAsynchHttp* request);
    // Removes and deletes the request.
    void deleteAsynchHttp(CAsynchHttp* request);
    QList<CAsynchHttp*> m_AsynchHttp() const;

private:
    CHttpManager() = default;
    mutable QMutex m_Lock;
    QList<CAsynchHttp*> m_Requests;
};
