/*
 * Wires a switch and three buttons to a peer connection that may not exist yet. The owner hands in
 * a function that finds it: it is called with true when the switch is flipped or an invitation
 * starts, and with false when the state is only read or the links are ended. The connection is
 * fetched anew for each action and not stored, so it may come and go between clicks. After the
 * switch is set or flipped, updateDisconnectButton brings the disconnect button in line.
 */
#include "transfer/screens/CNearConnectionControls.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Switch.h"
#include "transfer/screens/CPeerConnectivityBase.h"

#include <QHBoxLayout>

namespace {

QImage templateImage(const char* name)
{
    return platform::ImageRendering::withMode(CImageManager::getOrCreateImage(QString::fromLatin1(name), true),
                                              platform::ImageRendering::Mode::Template);
}

constexpr QSize kButtonSize(50, 40);

} // namespace

// The object becomes a child of the owner and is deleted with it, while the two widgets belong to
// the parents passed in.
CNearConnectionControls::CNearConnectionControls(platform::ViewController* owner, Connection connection,
                                                 QWidget* switchParent, QWidget* buttonsParent)
    : QObject(owner), m_Owner(owner), m_Connection(std::move(connection))
{
    m_Switch = new platform::Switch(switchParent);
    m_Switch->setObjectName(QStringLiteral("m_ServerSwitch"));
    // Nothing may toggle the switch before the buttons below exist, because the handler ends in
    // updateDisconnectButton, which uses m_Disconnect.
    connect(m_Switch, &QAbstractButton::toggled, this, [this] { serverSwitchChange(); });
    m_Buttons = new QWidget(buttonsParent);
    m_Buttons->setObjectName(QStringLiteral("m_ClientControllerView"));
    auto* row = new QHBoxLayout(m_Buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto makeButton = [this, row](const char* name, void (CNearConnectionControls::*action)()) {
        auto* button = new platform::Button(m_Buttons);
        button->setObjectName(QString::fromLatin1(name));
        button->setFixedSize(kButtonSize);
        connect(button, &QAbstractButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    m_Invite = makeButton("m_ClientToServerButton", &CNearConnectionControls::startButtonClick);
    m_Disconnect = makeButton("m_StopClientToServerButton", &CNearConnectionControls::stopButtonClick);
    m_State = makeButton("m_FileTransStateButton", &CNearConnectionControls::fileTransState);
    changeLanguage();
    updateDisconnectButton();
}

void CNearConnectionControls::showServerState()
{
    CPeerConnectivityBase* connection = m_Connection(false);
    m_Switch->setOn(connection && connection->isOpenServer());
    updateDisconnectButton();
}

// The switch has already changed when this runs, so it is set back to off when no connection can
// be had.
void CNearConnectionControls::serverSwitchChange()
{
    CPeerConnectivityBase* connection = m_Connection(true);
    if (!connection)
        m_Switch->setOn(false);
    // Comes after the possible reset and before the early return, so the button matches the final
    // position of the switch on both paths.
    updateDisconnectButton();
    if (!connection)
        return;
    if (m_Switch->isChecked())
        connection->serverStart();
    else
        connection->serverStop();
}

void CNearConnectionControls::startButtonClick()
{
    if (CPeerConnectivityBase* connection = m_Connection(true); connection && m_Owner)
        connection->clientStart(m_Owner);
}

void CNearConnectionControls::stopButtonClick()
{
    // Without a connection there is nothing to end, so none is made just to be stopped.
    if (CPeerConnectivityBase* connection = m_Connection(false))
        connection->clientStop();
}

void CNearConnectionControls::fileTransState()
{
    if (m_Owner)
        CUseOpForPubFuncs::openPeerFileStateController(m_Owner);
}

void CNearConnectionControls::updateDisconnectButton()
{
    m_Disconnect->setEnabled(!m_Switch->isChecked());
}

// The constructor does not call this, so the buttons have no images until the owner does.
void CNearConnectionControls::changeTextColor(bool borderedState)
{
    m_Switch->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(m_Invite, templateImage("connect_local_note.png"));
    CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(m_Disconnect,
                                                                  templateImage("disconnect_local_node.png"));
    if (borderedState)
        CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(m_State, templateImage("file_up_down_state.png"));
    else
        CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_State, templateImage("file_up_down_state.png"));
}

void CNearConnectionControls::changeLanguage()
{
    m_Invite->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("nearInvite")));
    m_Disconnect->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("nearDisconnect")));
    m_State->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("sendFilesState")));
}
