/*
 * Supplies a placeholder tab controller with fixed name, title and icon strings; the factory
 * creates it without a parent and registers it with CControllerManager.
 */
#include "transfer/CBluetoothFriend.h"

#include "foundation/CControllerManager.h"

CBluetoothFriend::CBluetoothFriend(QObject* parent)
    : CPlaceholderMainController(QStringLiteral("CBluetoothFriend"), QStringLiteral("shenbinyou"), QStringLiteral("tabbar/4.png"), parent)
{
}

CBluetoothFriend* CBluetoothFriend::createBluetoothFriendController()
{
    auto* c = new CBluetoothFriend;
    CControllerManager::setBluetoothFriend(c);
    return c;
}
