#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

// One HTTP GET in the background whose body (null when it failed; an error
// page's body counts as a body) is handed to a target's callback on the main
// thread. CHttpManager keeps the request until the callback has run.
class CAsynchHttp {
public:
    using CallBack = std::function<void(const QByteArray& data)>;

    // Starts the request (60 s time-out unless given, no cache). The callback
    // is skipped when the target object is destroyed first.
    static CAsynchHttp* createAsynchHttp(const QString& url, QObject* andObject, CallBack andFunc,
                                         int timeoutMs = 60000);

    virtual ~CAsynchHttp() = default;

    // Runs on the session's thread: calls the target on the main thread and
    // waits for it, then leaves the manager (which deletes the request).
    virtual void doCallBack(const QByteArray& data);
    void closeHttp() {}

    QObject* m_Object() const { return m_ObjectValue; }
    void setM_Object(QObject* object) { m_ObjectValue = object; }
    const CallBack& m_CallBackFunc() const { return m_CallBackFuncValue; }
    void setM_CallBackFunc(CallBack func) { m_CallBackFuncValue = std::move(func); }
    QString m_Url() const { return m_UrlValue; }
    void setM_Url(const QString& url) { m_UrlValue = url; }

protected:
    CAsynchHttp() = default;
    void start();

private:
    QPointer<QObject> m_ObjectValue;
    CallBack m_CallBackFuncValue;
    QString m_UrlValue;
    int m_TimeoutMs = 60000;
};
