/*
 * Gives the rest of the program one place to find the main screens without passing pointers
 * around. The static accessors work on a single instance, whose slots are QPointers, so a screen
 * deleted elsewhere reads as null instead of dangling. Forward declarations are enough here, since
 * the casts to the concrete types are made in the source file.
 */
#pragma once
#include <QObject>
#include <QPointer>

class CStartController;
class CMainController;
class CSetController;
class CTextEditController;
class CConsoleController;
class CLearnController;
class CWebViewController;
class CBluetoothFriend;
namespace platform {
class ViewController;
}

// The registry of the nine main screens. Each screen registers itself in its
// factory; registering replaces (and releases) the previous screen; a getter
// answers null until its screen has been made once.
class CControllerManager : public QObject {
    Q_OBJECT
public:
    static CControllerManager* getControllerManager();

    static void setStartController(CStartController* c);
    static CStartController* getStartController();
    static void setMainController(CMainController* c);
    static CMainController* getMainController();
    static void setSetController(CSetController* c);
    static CSetController* getSetController();
    static void setInterfaceController(platform::ViewController* c);
    static platform::ViewController* getInterfaceController();
    static void setTextEditController(CTextEditController* c);
    static CTextEditController* getTextEditController();
    static void setConsoleController(CConsoleController* c);
    static CConsoleController* getConsoleController();
    static void setLearnController(CLearnController* c);
    static CLearnController* getLearnController();
    static void setWebViewController(CWebViewController* c);
    static CWebViewController* getWebViewController();
    static void setBluetoothFriend(CBluetoothFriend* c);
    static CBluetoothFriend* getBluetoothFriend();

    // Forgets every screen (tests).
    static void clearForTesting();

private:
    // Private, so that getControllerManager makes the one instance.
    CControllerManager() = default;
    // Puts c into the slot and takes ownership when c has no parent. Null empties the slot;
    // setting the same screen again changes nothing.
    void hold(QPointer<platform::ViewController>& slot, platform::ViewController* c);

    // The slots share the base type so that hold can serve them all; the typed getters cast back,
    // so a slot must be written through its own setter.
    QPointer<platform::ViewController> m_StartController;
    QPointer<platform::ViewController> m_MainController;
    QPointer<platform::ViewController> m_SetController;
    QPointer<platform::ViewController> m_InterfaceController;
    QPointer<platform::ViewController> m_TextEditController;
    QPointer<platform::ViewController> m_ConsoleController;
    QPointer<platform::ViewController> m_LearnController;
    QPointer<platform::ViewController> m_WebViewController;
    QPointer<platform::ViewController> m_BluetoothFriend;
};
