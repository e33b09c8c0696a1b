#pragma once
#include <QObject>
#include <QPointer>

#include <functional>

class CPeerConnectivityBase;
class QWidget;
namespace platform {
class Button;
class Switch;
class ViewController;
}

// The controls both nearby screens give the peer connection: the switch
// that shows and turns advertising on or off, Invite, Disconnect and the
// button of the transfer-state page. Disconnect can be pressed only while
// the switch is off: stopping the advertising ends the links anyway.
class CNearConnectionControls : public QObject {
    Q_OBJECT
public:
    // The connection the controls act on; with `make`, made when missing
    // (null when there is none to make).
    using Connection = std::function<CPeerConnectivityBase*(bool make)>;

    // The switch goes into switchParent, the row of the three buttons
    // into buttonsParent; the owner presents the invitation list and the
    // transfer-state page.
    CNearConnectionControls(platform::ViewController* owner, Connection connection, QWidget* switchParent,
                            QWidget* buttonsParent);

    platform::Switch* m_ServerSwitch() const { return m_Switch; }
    // The row holding Invite, Disconnect and the state button.
    QWidget* m_ClientControllerView() const { return m_Buttons; }
    platform::Button* m_ClientToServerButton() const { return m_Invite; }
    platform::Button* m_StopClientToServerButton() const { return m_Disconnect; }
    platform::Button* m_FileTransStateButton() const { return m_State; }

    // The switch shows whether the connection advertises (off without one).
    void showServerState();
    void serverSwitchChange();
    void startButtonClick();
    void stopButtonClick();
    void fileTransState();

    // The skin's images and colours; the invite and disconnect buttons are
    // bordered, the state button too when `borderedState`.
    void changeTextColor(bool borderedState);
    // The buttons' tips in the interface language.
    void changeLanguage();

private:
    void updateDisconnectButton();

    QPointer<platform::ViewController> m_Owner;
    Connection m_Connection;
    platform::Switch* m_Switch = nullptr;
    QWidget* m_Buttons = nullptr;
    platform::Button* m_Invite = nullptr;
    platform::Button* m_Disconnect = nullptr;
    platform::Button* m_State = nullptr;
};
