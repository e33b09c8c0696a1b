#pragma once
#include "foundation/shell/CAnimationViewController.h"

namespace platform {
class NavigationBar;
class NavigationItem;
}

// A screen that sits directly in the main tab bar: swiping on it changes the
// tab instead of going back.
class CBaseMainController : public CAnimationViewController {
    Q_OBJECT
public:
    explicit CBaseMainController(const QString& nibName = {}, QObject* parent = nullptr);

    platform::NavigationBar* m_NavigationBar() const { return m_Bar; }
    platform::NavigationItem* m_NavigationItem() const { return m_Item; }

    void loadView() override;
    void addNewGestureToViewController() override;
    void handleSwipeFrom(platform::SwipeGestureRecognizer* recognizer) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    virtual void changeTextColor();
    virtual void changeLanguage();
    virtual void showSomeFuncs() {}
    virtual void changeNavigationBarBack();
    virtual void closeForEnterBackGround() {}
    // Setting broadcasts that only some main screens act on.
    virtual void changeIsChangeTextParserUnitListYes() {}
    virtual void changeIsChangeLineTextColorOrFontYes() {}
    virtual void refreshKOKeyBoardRow() {}
    virtual void recreateKOKeyBoardRow() {}
    virtual void refreshKOKeyBoardIsShow() {}
    virtual void changeIsNeedHelp() {}

    // The tab a swipe leads to among n tabs from the selected one (right:
    // the previous, left: the next, wrapping at both ends).
    static int tabForSwipe(int selected, int count, int direction);
    void layoutBarAndContent();

private:
    platform::NavigationBar* m_Bar = nullptr;
    platform::NavigationItem* m_Item = nullptr;
};
