#include "platform/widgets/Application.h"

#include "platform/core/MemoryPages.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

Application& Application::shared()
{
    static Application* app = new Application;
    return *app;
}

bool Application::launch(const QStringList& arguments)
{
    bool ok = true;
    if (m_delegate)
        ok = m_delegate->didFinishLaunching(arguments);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            switch (s) {
            case Qt::ApplicationActive: moveTo(State::Active); break;
            case Qt::ApplicationInactive:
                // A minimised window stays in the background until it is activated.
                if (!m_windowHidden)
                    moveTo(State::Inactive);
                break;
            case Qt::ApplicationHidden:
            case Qt::ApplicationSuspended: moveTo(State::Background); break;
            }
        });
        connect(gui, &QCoreApplication::aboutToQuit, this, [this] { terminate(); });
    }
    m_state = State::Inactive;
    return ok;
}

void Application::simulate(State state)
{
    moveTo(state);
}

void Application::setMainWindowHidden(bool hidden)
{
    if (hidden == m_windowHidden)
        return;
    m_windowHidden = hidden;
    if (hidden && m_state != State::NotRunning)
        moveTo(State::Background);
}

void Application::moveTo(State state)
{
    if (state == m_state || m_terminated)
        return;
    const State old = m_state;
    if (state == State::Background) {
        if (old == State::Active && m_delegate)
            m_delegate->willResignActive();
        m_state = State::Background;
        if (m_delegate)
            m_delegate->didEnterBackground();
    } else if (state == State::Active) {
        if (old == State::Background && m_delegate)
            m_delegate->willEnterForeground();
        m_state = State::Active;
        if (m_delegate)
            m_delegate->didBecomeActive();
    } else if (state == State::Inactive) {
        if (old == State::Background && m_delegate)
            m_delegate->willEnterForeground();
        else if (old == State::Active && m_delegate)
            m_delegate->willResignActive();
        m_state = State::Inactive;
    }
    Q_EMIT stateChanged(m_state);
}

Application::BackgroundTaskId Application::beginBackgroundTask()
{
    const BackgroundTaskId id = ++m_LastBackgroundTask;
    m_BackgroundTasks.insert(id);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskId id)
{
    m_BackgroundTasks.remove(id);
}

void Application::mapLargeAllocations()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, int(MemoryPages::kMapApartBytes));
    // Up to 2 MiB free at the top of a heap stays there: a worker that makes
    // and frees the same few hundred KiB again and again (a compressor per
    // zip entry) reuses its pages instead of faulting in zeroed ones each time.
    mallopt(M_TRIM_THRESHOLD, int(MemoryPages::kKeptAtTopBytes));
    // Small freed blocks are merged as they are freed, not kept apart until
    // a later free or large allocation merges every one of them at once: the
    // rows of a search, freed a few thousand a turn, would otherwise come
    // back as one stop of a tenth of a second for a million of them.
    mallopt(M_MXFAST, 0);
#endif
}

void Application::chooseMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

namespace {

class TouchScrollStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void Application::useTouchStyle()
{
    QApplication::setStyle(new TouchScrollStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void Application::exitProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

void Application::requestTermination()
{
    if (m_terminated)
        return;
    if (m_delegate && !m_delegate->mayTerminate())
        return;
    terminate();
}

void Application::terminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_delegate)
        m_delegate->willTerminate();
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

} // namespace platform
