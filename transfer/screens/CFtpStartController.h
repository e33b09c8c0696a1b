#pragma once
#include "foundation/shell/CBaseViewControllerForAdShow.h"
#include "transfer/screens/CUseHttpServer.h"

#include <QPointer>
#include <QString>

class QProgressBar;
namespace platform {
class AlertController;
class Button;
class Label;
}

// The Wi-Fi transfer screen: while it is open an FTP server and the web
// transfer server serve one folder; it shows both addresses, the progress of
// a web upload and the free space, and holds the screen saver off.
class CFtpStartController : public CBaseViewControllerForAdShow, public CUseHttpServerDelegate {
    Q_OBJECT
public:
    // Makes the screen on the folder and starts its servers.
    static CFtpStartController* createFtpStateController(bool isShowFileSys, const QString& andPath);
    // The screen made last, while its servers run.
    static CFtpStartController* getFtpStartController();

    explicit CFtpStartController(const QString& nibName = QStringLiteral("CFtpController"), QObject* parent = nullptr);
    ~CFtpStartController() override;

    virtual void startAllServers(const QString& path);
    virtual void stopAllServers();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;

    void countSpaceValue();
    void showFileSys();
    void changeProcessBarValue(float received, float andTotalSize, const QString& andName) override;
    void changeOperationState(int state);
    // The FTP login row: what the server asks for, and the editor of it.
    void refreshLoginText();
    platform::AlertController* showLoginEditor();

    platform::Label* m_OperationNoteLabel() const { return m_OperationNote; }
    platform::Label* m_UrlNoteLabel() const { return m_UrlNote; }
    platform::Label* m_HttpOperationNoteLabel() const { return m_HttpOperationNote; }
    platform::Label* m_HttpUrlNoteLabel() const { return m_HttpUrlNote; }
    platform::Label* m_FileNameLabel() const { return m_FileName; }
    QProgressBar* m_ProgressView() const { return m_Progress; }
    platform::Label* m_FileSizeLabel() const { return m_FileSize; }
    platform::Label* m_FtpLoginLabel() const { return m_LoginNote; }
    platform::Button* m_FtpLoginButton() const { return m_LoginButton; }
    int m_NowFtpState() const { return m_State; }
    bool m_IsShowFileSys() const { return m_ShowFileSys; }
    void setM_IsShowFileSys(bool show) { m_ShowFileSys = show; }
    QString servedPath() const { return m_Path; }

protected:
    // The texts of the address labels once the servers were asked to start.
    virtual QString ftpAddressText() const;
    virtual QString httpAddressText() const;
    // True while this screen's servers may run (stopped once).
    bool m_ServersStarted = false;

private:
    platform::Label* m_OperationNote = nullptr;
    platform::Label* m_UrlNote = nullptr;
    platform::Label* m_HttpOperationNote = nullptr;
    platform::Label* m_HttpUrlNote = nullptr;
    platform::Label* m_FileName = nullptr;
    QProgressBar* m_Progress = nullptr;
    platform::Label* m_FileSize = nullptr;
    QWidget* m_LoginRow = nullptr;
    platform::Label* m_LoginNote = nullptr;
    platform::Button* m_LoginButton = nullptr;
    QWidget* m_Panel = nullptr;
    int m_State = 1;
    bool m_ShowFileSys = true;
    QString m_Path;
};

// The publishing screen: the read-only web server on the folder, alone.
class CPubHttpStartController : public CFtpStartController {
    Q_OBJECT
public:
    static CPubHttpStartController* createPubHttpStateController(bool isShowFileSys, const QString& andPath);
    static CPubHttpStartController* getPubHttpStartController();

    explicit CPubHttpStartController(const QString& nibName = QStringLiteral("CFtpController"), QObject* parent = nullptr);
    ~CPubHttpStartController() override;

    void startAllServers(const QString& path) override;
    void stopAllServers() override;
    void viewDidLoad() override;

protected:
    QString httpAddressText() const override;
};
