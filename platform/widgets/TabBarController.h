#pragma once
#include "platform/widgets/ViewController.h"

namespace platform {

class AnimatedTransitioning;
class InteractiveTransitioning;
class TabBar;
class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    // Asked for a tap on a tab; false keeps the current tab.
    virtual bool shouldSelectViewController(TabBarController* tabBarController, ViewController* controller)
    {
        return true;
    }
    virtual void didSelectViewController(TabBarController* tabBarController, ViewController* controller) {}
    virtual AnimatedTransitioning* animationControllerForTransition(TabBarController* tabBarController,
                                                                    ViewController* from, ViewController* to)
    {
        return nullptr;
    }
    virtual InteractiveTransitioning* interactionControllerForAnimationController(TabBarController* tabBarController,
                                                                                  AnimatedTransitioning* animator)
    {
        return nullptr;
    }
};

// A screen of tabs: the selected child fills the area above the tab bar.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(const QString& nibName = {}, QObject* parent = nullptr);

    void loadView() override;
    void viewWillLayoutSubviews() override;

    void setViewControllers(const QList<ViewController*>& controllers);
    QList<ViewController*> viewControllers() const;
    int selectedIndex() const { return m_Selected; }
    // Switches tabs, with the delegate's transition when the screen shows.
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* controller);
    // What a tap on tab `index` does (asks the delegate first).
    void tapTab(int index);
    bool isInTabTransition() const { return m_InTransition; }

    TabBar* tabBar();
    QWidget* contentView();
    TabBarControllerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(TabBarControllerDelegate* delegate) { m_Delegate = delegate; }

    QList<ViewController*> appearanceChildren() const override;

private:
    void layoutChildren();
    void showChild(ViewController* vc);

    QList<QPointer<ViewController>> m_Controllers;
    int m_Selected = -1;
    bool m_InTransition = false;
    TabBar* m_TabBar = nullptr;
    QWidget* m_Content = nullptr;
    TabBarControllerDelegate* m_Delegate = nullptr;
};

} // namespace platform
