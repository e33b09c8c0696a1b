// The main window minimised or hidden sends the app to the background;
// activated again, it comes to the front.
#include "platform/widgets/Application.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Appends one word per callback to a single list, so a whole sequence of transitions can be
// compared as one string, in order.
class LifecycleRecorder : public platform::ApplicationDelegate {
public:
    QStringList steps;
    void didBecomeActive() override { steps << "active"; }
    void willResignActive() override { steps << "resign"; }
    void didEnterBackground() override { steps << "background"; }
    void willEnterForeground() override { steps << "foreground"; }
};

TEST(WindowLifecycle, MinimisedMainWindowIsTheBackground)
{
    platform::Application& app = platform::Application::shared();
    LifecycleRecorder recorder;
    app.setDelegate(&recorder);
    // The run starts in Active, so minimising has to pass through both "resign" and "background".
    app.simulate(platform::Application::State::Active);
    platform::Window window;
    platform::Device::setMainWindow(&window);
    window.show();
    // Drops whatever the set-up recorded; the string compared below then holds only the minimise
    // and the return.
    recorder.steps.clear();

    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(app.state(), platform::Application::State::Background);
    window.setWindowState(Qt::WindowNoState);
    app.simulate(platform::Application::State::Active);
    EXPECT_EQ(recorder.steps.join(' ').toStdString(), "resign background foreground active");

    // Another window minimised is not the app going away.
    platform::Window other;
    other.show();
    recorder.steps.clear();
    other.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(recorder.steps.isEmpty());

    // The application object is shared and outlives this test, while the window and the recorder
    // are locals. Both pointers are therefore taken back before the locals go.
    platform::Device::setMainWindow(nullptr);
    app.simulate(platform::Application::State::Inactive);
    app.setDelegate(nullptr);
}

} // namespace
