#pragma once
#include "platform/widgets/ViewController.h"

#include <QPoint>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QVariantAnimation;
namespace platform {
class GestureRecognizer;
class PanGestureRecognizer;
}

// The IDE screen of the first tab: tutorials at the left, the code editor in
// the middle (the root pane), the console at the right. Sliding layout: the
// editor fills the screen and slides aside to show a side pane. Three-pane
// layout (a pad with "IpadAllInScreen"): the panes stand side by side and
// the user drags the borders between them; the widths are kept in the user
// defaults. A window too narrow for the panes it shows side by side gets the
// sliding layout until it widens again; the choice stays saved.
class CIDEViewController : public platform::ViewController {
    Q_OBJECT
public:
    static CIDEViewController* getIDEController();
    static bool canIDEShowAll();
    static bool isIDEShowAllView();
    static bool isIDEHaveLeftViewSuperView();
    // Forgets the instance (tests).
    static void resetForTesting();

    double getLeftViewShowWidth() const;
    double getRightViewShowWidth() const;

    // Side pane widths of the three-pane layout for a screen width, from the
    // wanted widths (0: the default share), kept to their least widths with
    // room left for the editor.
    struct PaneWidths {
        int left = 0;
        int right = 0;
    };
    static PaneWidths paneWidths(int total, bool left, bool right, int wantLeft, int wantRight);
    // The side panes keep their bars whole; the editor its bar of seven
    // buttons and the file name.
    static constexpr int kMinSidePaneWidth = 240;
    static constexpr int kMinEditorWidth = 440;
    // The least widths at which a pane standing beside the others shows its
    // content: its bar's buttons apart, its rows' names readable.
    static constexpr int kLeastSidePaneWidth = 200;
    static constexpr int kLeastEditorWidth = 340;
    // Whether the panes side by side leave each its least width.
    static bool showAllFits(int total, bool left, bool right, int wantLeft, int wantRight);
    // The three-pane layout is chosen but the window is too narrow for it.
    bool isShowAllNarrowed() const { return m_Narrowed; }
    // The wanted side widths (0 until a border was dragged).
    int wantedLeftWidth() const { return m_WantLeft; }
    int wantedRightWidth() const { return m_WantRight; }
    // The grips on the borders (hidden when their pane is).
    QWidget* leftBorderHandle() const { return m_LeftHandle; }
    QWidget* rightBorderHandle() const { return m_RightHandle; }

    void countAndChangeShowAllViewFrame(bool isLeft, bool isRight);
    void countAndChangeShowAllViewFrame();
    void changeShowAllViews();
    void checkAndDoShowAllViews(bool on);
    void rootViewDrawLineAndCheckAndAddShowTextSaveButton();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    bool prefersStatusBarHidden() override;

    void setRootViewController(platform::ViewController* controller);
    void setLeftViewController(platform::ViewController* controller);
    void setRightViewController(platform::ViewController* controller);
    // Names used by the main tab bar.
    void setLeftPanel(platform::ViewController* c) { setLeftViewController(c); }
    void setRightPanel(platform::ViewController* c) { setRightViewController(c); }
    platform::ViewController* rootViewController() const { return m_Root; }
    platform::ViewController* leftViewController() const { return m_Left; }
    platform::ViewController* rightViewController() const { return m_Right; }
    platform::ViewController* leftPanel() const { return m_Left; }
    platform::ViewController* rightPanel() const { return m_Right; }

    void setNeedSwipeShowMenu(bool on);
    bool needSwipeShowMenu() const { return m_NeedSwipeShowMenu; }
    void showShadow(bool on);
    void willShowLeftViewController();
    void willShowRightViewController();
    void showLeftViewController(bool animated);
    void showRightViewController(bool animated, bool isShowText);
    void hideSideViewController(bool animated);
    void hideSideViewController() { hideSideViewController(true); }
    void pan(platform::PanGestureRecognizer* recognizer);
    void layoutCurrentViewWithOffset(double x);
    void askRightViewControllerDo(const QString& text, const QString& fullpath);

    bool m_ISShowAllViews() const { return m_ShowAll; }
    double animationDuration() const { return m_AnimationDuration; }
    void setAnimationDuration(double d) { m_AnimationDuration = d; }
    bool isLeftShown() const;
    bool isRightShown() const;
    QAbstractButton* coverButton() const { return m_CoverButton; }
    // Whether the root pane holds the keyboard (it goes along when the
    // console slides over); given by the root pane.
    void setRootKeyboardCheck(std::function<bool()> check) { m_RootHasKeyboard = std::move(check); }

Q_SIGNALS:
    // A text went to the console pane to run.
    void textHandedToConsole(const QString& text, const QString& fullPath);
    // For the root pane: a side pane was shown or hidden.
    void leftPaneHiddenChanged(bool hidden);
    void rightPaneHiddenChanged(bool hidden);
    // The panes were laid out again: the root redraws its lines and buttons.
    void rootNeedsRedraw();
    // The saved three-pane layout was restored.
    void showAllRestored();
    // A pane went away while it held the keyboard: the root takes it.
    void keyboardBackToRoot();
    // The right pane lies over the root (it offers a way back) or beside it.
    void rightPaneOverRoot(bool over);
    // The window became too narrow for the chosen three-pane layout, or
    // wide enough again.
    void showAllNarrowedChanged(bool narrowed);

private:
    CIDEViewController();
    void adopt(QPointer<platform::ViewController>& slot, platform::ViewController* controller);
    QWidget* rootView() const;
    bool placed(platform::ViewController* c) const;
    void insertBelowRoot(platform::ViewController* c);
    void removePane(platform::ViewController* c);
    void tellRoot();
    // The cover over the slid root view, which closes the side pane.
    void placeCover();
    void slideRootTo(double x, double duration, std::function<void()> done);
    // Ends a slide where it stands, without its completion.
    void stopSlide();
    // The two layouts, without touching the saved choice.
    void layOutSideBySide(bool left, bool right);
    void layOutSliding();
    // Switches between the chosen three-pane layout and the sliding one as
    // the width allows.
    void fitShowAllToWidth();
    // The grips follow the borders of the three-pane layout.
    void placeBorderHandles(int leftWidth, int rightWidth, bool left, bool right);
    void dragBorder(bool left, int x);
    void saveBorderWidths();

    bool m_ShowAll = false;
    QWidget* m_BaseView = nullptr;
    QPointer<QWidget> m_CurrentView;
    platform::PanGestureRecognizer* m_PanGestureRecognizer = nullptr;
    QPoint m_StartPanPoint;
    bool m_PanMovingRightOrLeft = false;
    QAbstractButton* m_CoverButton = nullptr;
    bool m_IsAnimation = false;
    QPointer<QVariantAnimation> m_Slide;
    // The three-pane layout stands aside for the sliding one while the
    // window is narrow, and which side panes come back with it.
    bool m_Narrowed = false;
    bool m_NarrowedLeft = false;
    bool m_NarrowedRight = false;
    bool m_IsShowShadow = false;
    // The strip showing the slid root view's shadow.
    QPointer<QWidget> m_Shadow;
    bool m_NeedSwipeShowMenu = false;
    QPointer<platform::ViewController> m_Root;
    QPointer<platform::ViewController> m_Left;
    QPointer<platform::ViewController> m_Right;
    double m_AnimationDuration = 0.3;
    bool m_Restored = false;
    QWidget* m_LeftHandle = nullptr;
    QWidget* m_RightHandle = nullptr;
    int m_WantLeft = 0;
    int m_WantRight = 0;
    std::function<bool()> m_RootHasKeyboard;
};
