#include "platform/core/NamedThread.h"

#include <QThread>

namespace platform {

namespace {
thread_local NamedThread* t_current = nullptr;
}

std::shared_ptr<NamedThread> NamedThread::start(const QString& name, size_t stackSize, Body body)
{
    std::shared_ptr<NamedThread> self(new NamedThread(name));
    // The body keeps its thread object alive until it returns.
    QThread* t = QThread::create([self, body = std::move(body)] {
        t_current = self.get();
        body(*self);
        t_current = nullptr;
        self->m_finished.store(true);
    });
    t->setObjectName(name);
    if (stackSize > 0)
        t->setStackSize(static_cast<uint>(stackSize));
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start();
    return self;
}

NamedThread::~NamedThread() = default;

NamedThread* NamedThread::current()
{
    return t_current;
}

} // namespace platform
