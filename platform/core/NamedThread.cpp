#include "platform/core/NamedThread.h"

#include <QThread>

#include <algorithm>
#include <functional>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {
thread_local NamedThread* t_current = nullptr;

// Runs its body straight from run(). QThread::create runs it inside a
// deferred std::future's call_once, where the address sanitizer's
// stack-use-after-return check once reported the future's own frame.
class BodyThread : public QThread {
public:
    explicit BodyThread(std::function<void()> body) : m_body(std::move(body)) {}

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};
// The niceness a thread that yields to served work adds to its own.
constexpr int kYieldingNiceness = 5;
}

std::shared_ptr<NamedThread> NamedThread::start(const QString& name, size_t stackSize, Body body)
{
    std::shared_ptr<NamedThread> self(new NamedThread(name));
    // The body keeps its thread object alive until it returns.
    QThread* t = new BodyThread([self, body = std::move(body)] {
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

void NamedThread::yieldToServedWorkOnThisThread()
{
    // Linux keeps a niceness per thread, named by its thread id.
    const id_t self = id_t(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(now + kYieldingNiceness, 19));
}

} // namespace platform
