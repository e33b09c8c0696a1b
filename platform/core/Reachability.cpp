/*
 * Answers from a fixed test value first, then from QNetworkInformation, and yes when no backend
 * can tell. isReachable() loads the backend on the calling thread if there is none yet, so
 * whenKnown() calls it directly only once a value is fixed or an instance exists, and otherwise
 * hands the question to a lasting worker thread. Both ways deliver through the same queued call on
 * the application object.
 */
#include "platform/core/Reachability.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkInformation>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace platform {

namespace {
std::optional<bool> g_answer;
std::atomic<int> g_questions{0};
}

bool Reachability::isReachable()
{
    ++g_questions;
    if (g_answer)
        return *g_answer;
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    // Local is a network with no way out to the internet, so it counts as no; an unknown state
    // falls to the default and counts as yes.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    default:
        return true;
    }
}

void Reachability::whenKnown(QObject* context, std::function<void(bool reachable)> then)
{
    // Answered on the main thread, where `context` lives; not once it is gone.
    QPointer<QObject> receiver(context);
    // Queued even when the answer is at hand, so `then` never runs inside whenKnown() itself.
    auto answer = [receiver, then = std::move(then)](bool reachable) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, then, reachable] {
            if (receiver)
                then(reachable);
        }, Qt::QueuedConnection);
    };
    if (g_answer || QNetworkInformation::instance()) {
        answer(isReachable());
        return;
    }
    // The information lives on where it was loaded: a thread that stays,
    // with an event loop, so that it goes on following the system.
    static QThread* thread = [] {
        auto* t = new QThread;
        t->setObjectName(QStringLiteral("Reachability"));
        t->start(QThread::LowPriority);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, t, &QThread::quit, Qt::DirectConnection);
        return t;
    }();
    // Made without a parent, since moveToThread() refuses an object that has one.
    auto* job = new QObject;
    job->moveToThread(thread);
    QMetaObject::invokeMethod(job, [job, answer] {
        answer(isReachable());
        job->deleteLater();
    }, Qt::QueuedConnection);
}

void Reachability::setForTesting(std::optional<bool> answer)
{
    g_answer = answer;
}

int Reachability::questionsForTesting()
{
    return g_questions;
}

} // namespace platform
