#pragma once
#include "foundation/CPlaceholderMainController.h"

// The nearby-friends tab (its page comes in a later version).
class CBluetoothFriend : public CPlaceholderMainController {
    Q_OBJECT
public:
    static CBluetoothFriend* createBluetoothFriendController();
    explicit CBluetoothFriend(QObject* parent = nullptr);
};
