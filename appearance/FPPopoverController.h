#pragma once
#include "appearance/DemoTableControllerBase.h"
#include "appearance/DemoTableControllerDelegate.h"
#include "appearance/FPPopoverControllerDelegate.h"
#include "appearance/FPPopoverView.h"
#include "platform/widgets/ViewController.h"
#include "platform/core/WeakDelegate.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>

class FPTouchView;

// A popover: a bubble with an arrow pointing at the view that opened it,
// laid over the top screen, holding a short list. It goes away when a row is
// chosen, when a touch falls outside the bubble, on Escape and when another
// menu opens. It deletes itself once dismissed; hold it through a QPointer.
class FPPopoverController : public platform::ViewController, public DemoTableControllerDelegate {
    Q_OBJECT
public:
    // Kinds (`fpTypeInfo`).
    enum { KindFileList = 1, KindMenu = 2, KindAddressList = 3 };

    // Takes the list (it becomes the popover's child).
    FPPopoverController(DemoTableControllerBase* viewController, const QString& title);
    // Hosts a whole screen (a navigation stack, say) without a title; the
    // screen becomes the popover's child and appears with it.
    explicit FPPopoverController(platform::ViewController* screen);
    ~FPPopoverController() override;

    // The file names of a folder; titled "<note>:/<folder's display name>".
    static FPPopoverController* createPopoverControlerAndShow(const QStringList& names, const QString& andFilePath,
                                                              QWidget* andSender,
                                                              FPPopoverControllerDelegate* andDelegate,
                                                              const QString& note);
    // The same with the note "justPath".
    static FPPopoverController* createPopoverControlerAndShow(const QStringList& names, const QString& andFilePath,
                                                              QWidget* andSender,
                                                              FPPopoverControllerDelegate* andDelegate);
    // The code outline. The list is made by the code editor (it builds on
    // this library) and handed over here.
    static FPPopoverController* createPopoverControlerAndShowForOutLine(DemoTableControllerBase* outlineList,
                                                                       QWidget* andSender,
                                                                       FPPopoverControllerDelegate* andDelegate);
    static FPPopoverController* createPopoverControlerAndShowForMenu(const QStringList& texts, QWidget* andSender,
                                                                     FPPopoverControllerDelegate* andDelegate);
    // The menu under a title button: its delegate also hears when it is shown
    // and when it goes away.
    static FPPopoverController* createPopoverControlerAndShowForMenuBig(const QStringList& texts, QWidget* andSender,
                                                                        FPPopoverControllerDelegate* andDelegate);

    // A screen in a bubble of the given size, its arrow pointing at the
    // sender from one of the permitted directions.
    static FPPopoverController* createPopoverControlerAndShowForScreen(platform::ViewController* screen,
                                                                       const QSizeF& size, int permittedArrows,
                                                                       QWidget* andSender,
                                                                       FPPopoverControllerDelegate* andDelegate);

    // Accessors.
    FPPopoverControllerDelegate* delegate() const { return m_Delegate.get(); }
    void setDelegate(FPPopoverControllerDelegate* delegate) { m_Delegate = delegate; }
    int arrowDirection() const { return m_ArrowDirection; }
    void setArrowDirection(int permitted) { m_ArrowDirection = permitted; }
    int tint() const { return m_Tint; }
    void setTint(int tint);
    int fpTypeInfo() const { return m_FpTypeInfo; }
    void setFpTypeInfo(int kind) { m_FpTypeInfo = kind; }
    QSizeF contentSize() const { return m_ContentSize; }
    void setContentSize(const QSizeF& size) { m_ContentSize = size; }
    QPointF origin() const { return m_Origin; }
    void setOrigin(const QPointF& origin) { m_Origin = origin; }
    DemoTableControllerBase* viewController() const { return m_ViewController; }
    platform::ViewController* hostedScreen() const { return m_Screen; }
    FPPopoverView* contentView() const { return m_ContentView; }
    FPTouchView* touchView() const { return m_TouchView; }
    QWidget* parentView() const { return m_ParentView; }
    QWidget* fromView() const { return m_FromView; }
    // Whether the delegate hears the shown and dismissed notices.
    bool reportsPresentation() const { return m_ReportsPresentation; }
    void setReportsPresentation(bool on) { m_ReportsPresentation = on; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool prefersStatusBarHidden() override;
    bool shouldAutorotate() override;
    int supportedInterfaceOrientations();

    // The title button: a file list asks its delegate to change the folder.
    void changePath();
    // After a choice in the list: dismiss without animation.
    void tableClickIndexData() override;

    qreal parentWidth() const;
    qreal parentHeight() const;
    void presentPopoverFromView(QWidget* fromView);
    void presentPopoverFromPoint(const QPointF& fromPoint);
    QPointF originFromView(QWidget* fromView) const;
    void dismissPopover();
    void performOnMainThreadAnimatedNo();
    void dismissPopoverAnimated(bool animated);
    void setupView();
    void doTableViewDidAppear();
    void willPresentNewPopover(FPPopoverController* newPopover);
    void bestArrowDirectionAndFrameFromView(QWidget* fromView);
    // Hands new rows to the list.
    void refreshTheTableDatas(const QVariantList& datas);

    // The placement rule: the arrow and the bubble's frame for a sender
    // frame in a parent of the given size.
    struct Placement {
        int arrow = 0;
        QRectF frame;
    };
    static Placement placement(const QRectF& senderFrame, const QSizeF& parentSize, const QSizeF& contentSize,
                               int permitted);
    static QSizeF defaultContentSize();

    static const QString kNewPopoverPresented;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static FPPopoverController* showList(DemoTableControllerBase* list, const QString& title, int kind,
                                         QWidget* sender, FPPopoverControllerDelegate* delegate,
                                         bool reportsPresentation = false);
    void addObservers();
    void removeObservers();
    QRectF senderFrameInView() const;
    void relativeOriginFromSender();
    void followParentResize();

    FPTouchView* m_TouchView = nullptr;
    QPointer<FPPopoverView> m_ContentView;
    QPointer<DemoTableControllerBase> m_ViewController;
    QPointer<platform::ViewController> m_Screen;
    QPointer<QWidget> m_ParentView;
    QPointer<QWidget> m_FromView;
    platform::InterfaceOrientation m_DeviceOrientation = platform::InterfaceOrientation::Portrait;
    platform::WeakDelegate<FPPopoverControllerDelegate> m_Delegate;
    int m_ArrowDirection = 15;
    int m_Tint = 1;
    int m_FpTypeInfo = 0;
    QSizeF m_ContentSize;
    QPointF m_Origin;
    bool m_ReportsPresentation = false;
    bool m_Dismissed = false;
    bool m_Dismissing = false;
};
