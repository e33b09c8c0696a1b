// Voice recordings into the folder the file manager shows, on a private
// PulseAudio server: each becomes the next free "recordvoice_N.wav" and a
// row; a cancelled one leaves nothing; without a microphone nothing starts.
#include "files/screens/GIAccordionViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CScreenRegistry.h"
#include "media/screens/CAvAudioManager.h"
#include "platform/widgets/Button.h"
#include "tests/media/PulseAudioServer.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QRegularExpression>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the file manager's microphone button against the real recorder and checks the outcome
// twice: in the rows the screen shows and in the folder on disk. The fixture registers the
// recorder as the shell's hook, starts the folder with a single a.py, and offers helpers that
// press the button and wait for sound to arrive. Each test chooses its audio server before it
// shows the screen, because the process must not ask for devices earlier. Recordings go through
// the one manager instance, which gains a recorder on start and loses it on finish or cancel.
class RecordIntoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        CScreenRegistry::clearForTesting();
        // Set after the clearing, which would otherwise drop the hook again.
        CScreenRegistry::pages().recordVoice = &CAvAudioManager::recordToFile;
        folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
        ASSERT_TRUE(testsupport::writeFile(folder + "/a.py", "print(1)\n"));
    }
    void TearDown() override
    {
        // The window closes before the registry is emptied, so the file manager does not outlive
        // the hook it was opened with.
        window.reset();
        CScreenRegistry::clearForTesting();
    }
    void show(platform::Device::Idiom idiom = platform::Device::Idiom::Pad)
    {
        screen = GIAccordionViewController::createAccordionViewController(folder, true, true);
        window = std::make_unique<testsupport::ScreenWindow>(idiom, screen);
        // pressRecord uses the menu view without checking it, so it has to exist before this
        // returns.
        ASSERT_TRUE(testsupport::waitFor([this] { return screen->isViewLoaded() && screen->shownMenuView(); }));
    }
    // The microphone button of the tool row, as a user presses it.
    void pressRecord()
    {
        auto* button = screen->shownMenuView()->widget()->findChild<platform::Button*>("recordVoice.png");
        // A fatal failure in a helper ends only the helper. The test itself stops at its own check
        // of recordingStarted, which gives null when no recorder or panel came up.
        ASSERT_TRUE(button);
        button->click();
    }
    CAvAudioManager* recordingStarted()
    {
        CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance();
        if (!manager || !manager->hasRecorder() || !manager->m_PoVoiceHud)
            return nullptr;
        EXPECT_EQ(manager->m_PoVoiceHud->parentWidget(), screen->view()) << "the panel covers the file manager";
        // Finishing before any sound has arrived could leave a file without frames, which
        // waveFacts would report as False.
        EXPECT_TRUE(testsupport::waitFor([&] { return manager->m_AudioRecorder->dataBytes() > 0; }));
        return manager;
    }
    QStringList rows()
    {
        // Reads the titles from the screen as it stands, without refreshing it, so a recording
        // that added no row is noticed.
        QStringList out;
        for (int i = 0; i < screen->currentRowCount(); ++i)
            out << screen->makeCell({0, i}).title;
        return out;
    }
    QStringList listing() const
    {
        // Hidden entries are included so that a leftover temporary file shows up even under a dot
        // name. Sorting by name puts a.py before any recordvoice file.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static int serial(const QString& name)
    {
        // The pattern is anchored at both ends: "recordvoice_12.wav" gives 12, while
        // "recordvoice_12.wav.tmp" gives -1.
        const QRegularExpressionMatch m = QRegularExpression("^recordvoice_(\\d+)\\.wav$").match(name);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    // What Python's wave module reads of a recording: channels, rate, frames.
    static QString waveFacts(const QString& path)
    {
        const auto r = testsupport::python(QStringLiteral("import sys, wave\n"
                                                          "w = wave.open(sys.argv[1])\n"
                                                          "print(w.getnchannels(), w.getframerate(), w.getnframes() > 0)"),
                                           {path});
        // If Python fails, its error text becomes part of the result, so the failed comparison
        // shows the reason.
        return QString::fromUtf8(r.out.trimmed() + r.err);
    }

    QString folder;
    GIAccordionViewController* screen = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

TEST_F(RecordIntoFolder, EachRecordingBecomesTheNextFreeNameAndARow)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    show();

    pressRecord();
    CAvAudioManager* manager = recordingStarted();
    ASSERT_TRUE(manager);
    // While it records, the file has a temporary name and no row.
    EXPECT_EQ(rows(), QStringList{"a.py"});
    EXPECT_FALSE(listing().join(',').contains("recordvoice"));
    manager->m_PoVoiceHud->finishButton->click();
    ASSERT_FALSE(manager->hasRecorder());
    const QStringList afterFirst = listing();
    // Exactly two entries also means that the temporary file is gone.
    ASSERT_EQ(afterFirst.size(), 2) << afterFirst.join(", ").toStdString();
    const QString first = afterFirst.at(1);
    // The first number is read from the name rather than taken to be 1, and the names below build
    // on it. With n = 1 the user's file is recordvoice_2.wav and the second recording
    // recordvoice_3.wav.
    const int n = serial(first);
    ASSERT_GT(n, 0) << first.toStdString();
    EXPECT_EQ(rows(), (QStringList{"a.py", first}));
    EXPECT_EQ(waveFacts(folder + "/" + first), "2 44100 True");

    // The next name taken by a file of the user's: it stays, the recording
    // takes the number after it.
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/recordvoice_%1.wav").arg(n + 1), "mine"));
    // The user's file was written behind the screen's back, so the screen is brought up to date
    // before the next recording.
    screen->checkAndDoFlush();
    pressRecord();
    manager = recordingStarted();
    ASSERT_TRUE(manager);
    manager->m_PoVoiceHud->finishButton->click();
    const QString second = QStringLiteral("recordvoice_%1.wav").arg(n + 2);
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/recordvoice_%1.wav").arg(n + 1)), "mine");
    EXPECT_EQ(waveFacts(folder + "/" + second), "2 44100 True");
    EXPECT_EQ(rows().last(), second);

    // Cancelled: no file, no temporary file, no row.
    const QStringList before = listing();
    // By now the folder holds a.py, two recordings and the user's file; cancelling must leave
    // exactly these.
    const QStringList rowsBefore = rows();
    pressRecord();
    manager = recordingStarted();
    ASSERT_TRUE(manager);
    manager->m_PoVoiceHud->cancelButton->click();
    EXPECT_FALSE(manager->hasRecorder());
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_TRUE(testsupport::takeNoticeOrToast().isEmpty());
}

TEST_F(RecordIntoFolder, WithoutAMicrophoneItSaysSoAndWritesNothing)
{
    // Points at a socket nobody listens on, and does so before the screen or the recorder can look
    // for a device.
    testsupport::PulseAudioServer::useNoServer(testsupport::home() + QStringLiteral("/no-server"));
    show();
    const QStringList before = listing();
    const QByteArray settings = testsupport::readFile(CFunction::getDocumentsFullPath("global.plist"));
    pressRecord();
    EXPECT_EQ(testsupport::takeNoticeOrToast(), testsupport::text("noAudioInput"));
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance();
    // Either outcome passes: no manager was created, or there is one without a recorder.
    EXPECT_FALSE(manager && manager->hasRecorder());
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(rows(), QStringList{"a.py"});
    // The settings are compared byte for byte with their state before the press, so a number used
    // up by the failed attempt would show.
    EXPECT_EQ(testsupport::readFile(CFunction::getDocumentsFullPath("global.plist")), settings)
        << "no serial number taken";
}

} // namespace
