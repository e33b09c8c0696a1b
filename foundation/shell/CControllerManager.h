#pragma once
#include <QObject>
#include <QPointer>

#include <type_traits>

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
//
// Most of the screens belong to libraries above this one. The typed setters
// and getters are therefore templates whose class needs to be complete only
// where they are called (`getConsoleController()` still answers a
// CConsoleController*), and this registry includes none of those libraries.
class CControllerManager : public QObject {
    Q_OBJECT
public:
    enum class Slot {
        StartController,
        MainController,
        SetController,
        InterfaceController,
        TextEditController,
        ConsoleController,
        LearnController,
        WebViewController,
        BluetoothFriend,
    };

    static CControllerManager* getControllerManager();

    static void setScreen(Slot slot, platform::ViewController* c);
    static platform::ViewController* getScreen(Slot slot);

#define CCONTROLLERMANAGER_ENTRY(Type, Name)                                                                          \
    template <class T = Type>                                                                                        \
    static void set##Name(std::type_identity_t<T>* c)                                                                \
    {                                                                                                                \
        setScreen(Slot::Name, c);                                                                                    \
    }                                                                                                                \
    template <class T = Type>                                                                                        \
    static T* get##Name()                                                                                            \
    {                                                                                                                \
        return static_cast<T*>(getScreen(Slot::Name));                                                               \
    }

    CCONTROLLERMANAGER_ENTRY(CStartController, StartController)
    CCONTROLLERMANAGER_ENTRY(CMainController, MainController)
    CCONTROLLERMANAGER_ENTRY(CSetController, SetController)
    CCONTROLLERMANAGER_ENTRY(platform::ViewController, InterfaceController)
    CCONTROLLERMANAGER_ENTRY(CTextEditController, TextEditController)
    CCONTROLLERMANAGER_ENTRY(CConsoleController, ConsoleController)
    CCONTROLLERMANAGER_ENTRY(CLearnController, LearnController)
    CCONTROLLERMANAGER_ENTRY(CWebViewController, WebViewController)
    CCONTROLLERMANAGER_ENTRY(CBluetoothFriend, BluetoothFriend)
#undef CCONTROLLERMANAGER_ENTRY

    // Forgets every screen (tests).
    static void clearForTesting();

private:
    static constexpr int kSlots = int(Slot::BluetoothFriend) + 1;

    CControllerManager() = default;
    void hold(QPointer<platform::ViewController>& slot, platform::ViewController* c);

    QPointer<platform::ViewController> m_Screens[kSlots];
};
