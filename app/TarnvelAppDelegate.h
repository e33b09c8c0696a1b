#pragma once
#include "platform/widgets/Application.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class CQuitGuard;
class CStartController;
namespace platform {
class NamedThread;
class ViewController;
class Window;
}

// The application delegate: brings the app up in a fixed order, owns the one
// window, reacts to the lifecycle and receives documents opened in the app.
class TarnvelAppDelegate : public platform::ApplicationDelegate {
public:
    TarnvelAppDelegate();
    ~TarnvelAppDelegate() override;

    // The delegate of the running application, or null.
    static TarnvelAppDelegate* shared();

    bool didFinishLaunching(const QStringList& arguments) override;
    void didBecomeActive() override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void willTerminate() override;
    // SIGTERM: goes on when every text that could not be saved is kept,
    // else waits on the quit question.
    bool mayTerminate() override;
    // A document another program hands over: copied into the other-files
    // folder under a name that does not replace an existing file; a name of
    // the app's partial files is refused with a notice.
    bool openUrl(const QString& path) override;
    // Several documents handed over at once: all are copied in; they wait
    // for the tab bar as a single document does, together with any handed
    // over before that still wait.
    void openUrls(const QStringList& paths);

    void checkAndDoFirstOpen();
    // Opens the pending document over the controller; nothing when none is
    // pending. Several pending documents open as one file list with the
    // copies selected, none of them in its page; so do documents handed in
    // with refused ones, which a notice over the list names.
    void checkAndOpenurl(platform::ViewController* controller);
    // Once per run, when the main screen is up: offers the texts an earlier
    // run kept because it could not save them.
    void offerRecoveredText();
    void doNoteForScore();
    static QString getAutoSaveScriptFileName();
    // The exact text of the template script written at the first launch.
    static QString templateScriptText();
    // Removes, on a thread of its own, the partial files that runs before
    // this start left in the home's Documents, Library and tmp folders;
    // nothing (null) unless this process holds the home's lock.
    static std::shared_ptr<platform::NamedThread> sweepPartialFiles();

    bool isEnterFromBackGroup() const { return m_IsEnterFromBackGround; }
    bool isEnterFromBackGroundOnce() const { return m_IsShowOnce && m_IsEnterFromBackGround; }
    void clearShowOnce() { m_IsShowOnce = false; }
    bool isAppInFont() const { return m_IsAppInFont; }

    platform::Window* m_Window() const { return m_WindowPtr; }
    CStartController* m_StartController() const;
    QString m_OpenUrl() const { return m_OpenUrlPaths.isEmpty() ? QString() : m_OpenUrlPaths.last(); }
    void setM_OpenUrl(const QString& path) { m_OpenUrlPaths = path.isEmpty() ? QStringList() : QStringList{path}; }
    bool m_OpenUrlCanWrite() const { return m_CanWrite; }

private:
    // Writes changed tabs and remembers the open ones for the next start.
    void rememberEditorTabs();
    std::unique_ptr<platform::Window> m_WindowOwner;
    std::shared_ptr<platform::NamedThread> m_Sweep;
    platform::Window* m_WindowPtr = nullptr;
    QPointer<CStartController> m_Start;
    QPointer<CQuitGuard> m_QuitGuard;
    bool m_IsEnterFromBackGround = false;
    bool m_IsShowOnce = false;
    QStringList m_OpenUrlPaths;
    // Lines of the notice of files handed in and not opened, with why.
    QStringList m_NotOpened;
    bool m_CanWrite = false;
    bool m_IsAppInFont = false;
    bool m_RecoveryOffered = false;
};
