// What draws OpenGL on an X server, asked of real X servers: Xvfb renders
// GL on the processor, or has no GLX at all when started without it.
#include "platform/widgets/OpenGLProbe.h"
#include "tests/support/TestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Renderer = platform::OpenGLProbe::Renderer;

// A private Xvfb; its display name once it listens (empty: none came).
class Xvfb {
public:
    explicit Xvfb(const QStringList& options)
    {
        // It writes its display number to standard output once it listens.
        m_Process.start(QStringLiteral("Xvfb"), QStringList{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                                            "320x240x24"} + options);
        if (!m_Process.waitForStarted(testsupport::kHangGuardMs))
            return;
        testsupport::waitFor([this] {
            m_Process.waitForReadyRead(50);
            m_Out += m_Process.readAllStandardOutput();
            return m_Out.contains('\n') || m_Process.state() == QProcess::NotRunning;
        });
        if (m_Out.contains('\n'))
            m_Display = ":" + m_Out.trimmed();
    }
    ~Xvfb()
    {
        m_Process.terminate();
        if (!m_Process.waitForFinished(testsupport::kHangGuardMs))
            m_Process.kill();
    }
    QByteArray display() const { return m_Display; }

private:
    QProcess m_Process;
    QByteArray m_Out;
    QByteArray m_Display;
};

TEST(OpenGLProbe, TellsASoftwareRendererFromNoGlxAndFromNoAnswer)
{
    struct Case {
        const char* what;
        QStringList options;
        Renderer expected;
    };
    const Case cases[] = {
        {"Mesa's GL on the processor", {}, Renderer::Software},
        {"a server without GLX", {"-extension", "GLX"}, Renderer::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Xvfb server(c.options);
        ASSERT_FALSE(server.display().isEmpty());
        EXPECT_EQ(platform::OpenGLProbe::onDisplay(server.display()), c.expected);
    }
    // No display to ask: no answer, not a guess.
    EXPECT_EQ(platform::OpenGLProbe::onDisplay({}), Renderer::Unknown);
    EXPECT_EQ(platform::OpenGLProbe::onDisplay(":65000"), Renderer::Unknown);
    // The tests run offscreen, not on X11.
    EXPECT_EQ(platform::OpenGLProbe::ofApp(), Renderer::Unknown);
}

} // namespace
