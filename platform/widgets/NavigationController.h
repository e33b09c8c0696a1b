#pragma once
#include "platform/widgets/ViewController.h"

namespace platform {

class NavigationBar;

// A stack of screens under one navigation bar; pushing slides the new screen
// in from the right, popping slides it back out.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);

    void loadView() override;
    void viewWillLayoutSubviews() override;

    void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    QList<ViewController*> viewControllers() const;
    ViewController* topViewController() const;
    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return m_BarHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    QWidget* contentView();

    QList<ViewController*> appearanceChildren() const override;

private:
    void layoutStack();
    void syncBar();
    void finishPop(ViewController* popped);

    QList<QPointer<ViewController>> m_Stack;
    NavigationBar* m_Bar = nullptr;
    QWidget* m_Content = nullptr;
    bool m_BarHidden = false;
    bool m_Animating = false;
};

} // namespace platform
