#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QList>
#include <QVariantMap>

class QLineEdit;
namespace platform {
class Button;
class ImageView;
class Label;
}

// A sample login screen: account and password fields, a large avatar, and a
// drop-down box of saved accounts shown as avatars, one tap filling the
// fields. Nothing opens it and it logs in nowhere; its accounts are samples.
class QQViewController : public CBaseViewController {
    Q_OBJECT
public:
    explicit QQViewController(const QString& nibName = QStringLiteral("QQViewController"), QObject* parent = nullptr);

    // The saved accounts: "userNumber", "passWord", "userHead".
    QList<QVariantMap> _currentAccounts;

    QLineEdit* userNumber() const { return m_UserNumber; }
    QLineEdit* userPassword() const { return m_UserPassword; }
    platform::Label* numberLabel() const { return m_NumberLabel; }
    platform::Label* passwordLabel() const { return m_PasswordLabel; }
    platform::ImageView* userLargeHead() const { return m_LargeHead; }
    platform::Button* loginButton() const { return m_Login; }
    platform::Button* registerButton() const { return m_Register; }
    platform::Button* findPassWordButton() const { return m_FindPassWord; }
    platform::Button* dropButton() const { return m_Drop; }
    platform::Label* lineLabel() const { return m_Line; }
    QWidget* account_box() const { return m_AccountBox; }
    QWidget* moveDownGroup() const { return m_MoveDownGroup; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void showAccountBox();
    void hideAccountBox();
    void reloadAccountBox();
    void chooseAccount(platform::Button* sender);
    void dropDown(platform::Button* sender);
    void login(platform::Button* sender);
    void findPassWord(platform::Button*) {}
    void registerAccount(platform::Button*) {}
    // The avatar picture of a name (a drawn stand-in when none ships).
    static QImage avatarImage(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutLogin();

    QLineEdit* m_UserNumber = nullptr;
    QLineEdit* m_UserPassword = nullptr;
    platform::Label* m_NumberLabel = nullptr;
    platform::Label* m_PasswordLabel = nullptr;
    platform::ImageView* m_LargeHead = nullptr;
    platform::Button* m_Login = nullptr;
    platform::Button* m_Register = nullptr;
    platform::Button* m_FindPassWord = nullptr;
    platform::Button* m_Drop = nullptr;
    platform::Label* m_Line = nullptr;
    QWidget* m_AccountBox = nullptr;
    QWidget* m_MoveDownGroup = nullptr;
};
