/*
 * Lays out an editor view with a pane on either side, in one of two modes. Side by side,
 * paneWidths shares out the width and draggable borders change the wishes it works from; sliding,
 * a pane lies beneath the root view, which slideRootTo or a drag moves aside. m_ShowAll tells
 * which mode holds, and m_Narrowed that side by side was chosen but does not fit; layout passes
 * check this again through fitShowAllToWidth. Whether a pane is shown is read from its view by
 * placed(), not kept in a flag.
 */
#include "editor/screens/CIDEViewController.h"
#include "appearance/CSkinManager.h"

#include "console/engine/CConsoleInput.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/core/UserDefaults.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {
// As a QPointer this turns null by itself when the controller is destroyed elsewhere, so
// getIDEController makes a new one instead of returning a dangling pointer.
QPointer<CIDEViewController>& instance()
{
    static QPointer<CIDEViewController> ide;
    return ide;
}

// The screen's own view; paints hairlines between panes standing side by side.
class BaseView : public QWidget {
public:
    // The x of each line in this view's own coordinates. countAndChangeShowAllViewFrame fills the
    // list; the sliding layout empties it.
    QList<int> dividers;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 40));
        p.setPen(QColor(0, 0, 0, 40));
        for (int x : dividers)
            p.drawLine(x, 0, x, height());
    }
};

// Calls a pane's method by name when the pane has it.
bool invokeIfPresent(QObject* pane, const char* method)
{
    // Finds methods without parameters that the meta-object knows (slots or Q_INVOKABLE). Looking
    // first keeps Qt from logging a warning for a pane that lacks the method.
    if (!pane || pane->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
                     (QByteArray(method) + "()").constData()).constData())
                     < 0)
        return false;
    return QMetaObject::invokeMethod(pane, method, Qt::DirectConnection);
}

// A missing key reads as 0, which stands for "no wish": the pane then takes its default share.
const QString kLeftWidthKey = QStringLiteral("IDELeftPaneWidth");
const QString kRightWidthKey = QStringLiteral("IDERightPaneWidth");
// Half the width of a border's grip, on each side of the line.
constexpr int kGrip = 3;

// The grip on a border between panes: dragging it reports where the border
// goes, in the parent's coordinates; letting go ends the drag.
class BorderHandle : public QWidget {
public:
    std::function<void(int)> dragged;
    std::function<void()> released;

    explicit BorderHandle(QWidget* parent) : QWidget(parent)
    {
        setCursor(Qt::SplitHCursor);
        // Makes Qt repaint the grip when the mouse enters or leaves; paintEvent depends on that to
        // show and clear its bar.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_Dragging = true;
        // How far from its middle the grip was taken. Subtracting this keeps the border from
        // jumping to the mouse: the grip is 7 wide with its middle at 3, so a press at 5 stores 2,
        // and a mouse at 302 in the parent then reports 300.
        m_Grab = int(event->position().x()) - width() / 2;
        event->accept();
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_Dragging)
            return QWidget::mouseMoveEvent(event);
        if (dragged)
            dragged(mapToParent(event->position().toPoint()).x() - m_Grab);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_Dragging)
            return QWidget::mouseReleaseEvent(event);
        m_Dragging = false;
        event->accept();
        update();
        if (released)
            released();
    }
    void paintEvent(QPaintEvent*) override
    {
        // Idle, the grip paints nothing, and the hairline of the view beneath shows through.
        if (!m_Dragging && !underMouse())
            return;
        QPainter p(this);
        p.fillRect(QRect(width() / 2 - 1, 0, 3, height()), QColor(0, 0, 0, 60));
    }

private:
    bool m_Dragging = false;
    int m_Grab = 0;
};

// The transparent cover over the slid root view.
// Over the slid editor. Of the editor only a strip stays on screen: it shows
// as a plain strip with an arrow back to the editor, not as a cut editor.
class CoverButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QWidget* root = parentWidget();
        QWidget* base = root ? root->parentWidget() : nullptr;
        if (!root || !base || root->x() == 0)
            return;
        // The cover is as large as the root view and mostly outside the screen's view; this is the
        // part still in sight. With a base 1000 wide and the root at 980, the base starts at -980
        // in the cover, and the overlap is its first 20 pixels.
        const QRect shown = QRect(mapFrom(base, QPoint(0, 0)), base->size()) & rect();
        if (shown.isEmpty())
            return;
        CSkinManager* skin = CSkinManager::getSkinManager();
        QColor back = skin->barBackColor().isValid() ? skin->barBackColor() : skin->backColor();
        // A see-through bar colour would let the cut editor show through the strip.
        back.setAlpha(255);
        QPainter p(this);
        p.fillRect(shown, back);
        p.setPen(QPen(skin->borderColor(), 1));
        // The line goes on the side where the strip meets the pane: its left when the root is slid
        // right, its right otherwise.
        const int edge = root->x() > 0 ? shown.left() : shown.right();
        p.drawLine(edge, shown.top(), edge, shown.bottom());
        // The editor lies beyond the strip's far edge: the arrow points there.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(skin->clickTextColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(shown).center();
        // The sign turns the arrow the way the root will travel back: -1 puts the tip left of the
        // middle for a root slid right. A strip 20 wide gives s = 5, so the arrow is 5 wide and 20
        // high; narrower strips shrink it.
        const qreal d = root->x() > 0 ? -1 : 1;
        const qreal s = qMin<qreal>(5, shown.width() / 4.0);
        p.drawPolyline(QPolygonF({QPointF(c.x() - d * s / 2, c.y() - 2 * s), QPointF(c.x() + d * s / 2, c.y()),
                                  QPointF(c.x() - d * s / 2, c.y() + 2 * s)}));
    }
};
} // namespace

CIDEViewController::CIDEViewController()
{
    // Made without a parent on purpose: having one is how the other methods know that the cover
    // lies over the root view. placeCover gives it one, and ending the slid state takes it away.
    m_CoverButton = new CoverButton;
    m_CoverButton->setObjectName(QStringLiteral("coverButton"));
    connect(m_CoverButton, &QAbstractButton::clicked, this, [this] { hideSideViewController(); });
    m_PanGestureRecognizer = new platform::PanGestureRecognizer({}, this);
    // Drags that start in a text or a scrolling strip belong to it.
    m_PanGestureRecognizer->shouldReceiveTouch = [](platform::GestureRecognizer*, QWidget* target) {
        // Checks the ancestors too, since the widget under the mouse is often an inner one, such
        // as the viewport of a scroll area.
        for (QWidget* w = target; w; w = w->parentWidget())
            if (w->inherits("QAbstractScrollArea") || w->inherits("QLineEdit"))
                return false;
        return true;
    };
    m_PanGestureRecognizer->setAction(
        [this](platform::GestureRecognizer* g) { pan(static_cast<platform::PanGestureRecognizer*>(g)); });
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    m_WantLeft = std::max(0, defaults.value(kLeftWidthKey).toInt());
    m_WantRight = std::max(0, defaults.value(kRightWidthKey).toInt());
}

CIDEViewController* CIDEViewController::getIDEController()
{
    QPointer<CIDEViewController>& ide = instance();
    if (!ide)
        ide = new CIDEViewController;
    return ide;
}

void CIDEViewController::resetForTesting()
{
    delete instance().data();
    instance() = nullptr;
}

bool CIDEViewController::canIDEShowAll()
{
    return platform::Device::isPad();
}

// Asks without creating the controller: before its first use the answer is false.
bool CIDEViewController::isIDEShowAllView()
{
    return instance() && instance()->m_ShowAll;
}

bool CIDEViewController::isIDEHaveLeftViewSuperView()
{
    CIDEViewController* ide = instance();
    return ide && ide->m_Left && ide->placed(ide->m_Left);
}

bool CIDEViewController::prefersStatusBarHidden()
{
    return CGlobals::getGlobals()->getISFullScreen();
}

// The width of a pane in the sliding mode. It leaves 20 pixels of the editor in sight, so 980 of
// 1000, but does not go below 300, even when that covers a narrow screen whole.
double CIDEViewController::getLeftViewShowWidth() const
{
    return qMax(300.0, (m_BaseView ? m_BaseView->width() : 0) - 20.0);
}

double CIDEViewController::getRightViewShowWidth() const
{
    return getLeftViewShowWidth();
}

// Shares out the width for the side-by-side mode. A wish of 0 or less means the default share:
// 1100 with both panes gives 300 each and 500 for the editor, 800 with one pane gives 300 and 500.
// A pane that is not asked for gets 0.
CIDEViewController::PaneWidths CIDEViewController::paneWidths(int total, bool left, bool right, int wantLeft,
                                                              int wantRight)
{
    const int sides = int(left) + int(right);
    if (sides == 0 || total <= 0)
        return {};
    const int share = sides == 2 ? 3 * total / 11 : 3 * total / 8;
    // A screen too small for the least widths keeps the default shares.
    const int minSide = std::min(kMinSidePaneWidth, share);
    // Taking no more than the shares leave over keeps the least widths possible together: the
    // sides at minSide plus minEditor do not exceed the total, so the loop below can work off the
    // whole excess.
    const int minEditor = std::min(kMinEditorWidth, total - sides * share);
    PaneWidths out;
    out.left = left ? std::max(wantLeft > 0 ? wantLeft : share, minSide) : 0;
    out.right = right ? std::max(wantRight > 0 ? wantRight : share, minSide) : 0;
    // The editor keeps its room: the wider side gives way first.
    int over = out.left + out.right - (total - minEditor);
    // Pointers into the result, so that the loop changes it in place. At equal widths the left
    // side counts as the wider.
    int* wider = out.left >= out.right ? &out.left : &out.right;
    int* other = wider == &out.left ? &out.right : &out.left;
    for (int* side : {wider, other}) {
        if (over <= 0 || *side == 0)
            continue;
        // A side gives no more than it has above minSide, and the rest falls to the other: with
        // 100 too many and 60 to spare on the wider side, the other gives 40.
        const int give = std::min(over, *side - minSide);
        *side -= give;
        over -= give;
    }
    return out;
}

// Tells whether side by side is usable at this width. paneWidths lowers its own minimums on a
// small screen and so finds some division for any width; the fixed least widths here are what
// refuses it. An unknown width or no pane counts as fitting.
bool CIDEViewController::showAllFits(int total, bool left, bool right, int wantLeft, int wantRight)
{
    if (total <= 0 || !(left || right))
        return true;
    const PaneWidths w = paneWidths(total, left, right, wantLeft, wantRight);
    return (!left || w.left >= kLeastSidePaneWidth) && (!right || w.right >= kLeastSidePaneWidth)
           && total - w.left - w.right >= kLeastEditorWidth;
}

void CIDEViewController::placeBorderHandles(int leftWidth, int rightWidth, bool left, bool right)
{
    if (!m_LeftHandle || !m_RightHandle || !m_BaseView)
        return;
    const int h = m_BaseView->height();
    // The grip's middle lies on the hairline: with a left pane of 300 the line is at 299 and the
    // grip covers 296 to 302. On the right the line is at the base's width less the pane's.
    m_LeftHandle->setGeometry(leftWidth - 1 - kGrip, 0, 2 * kGrip + 1, h);
    m_RightHandle->setGeometry(m_BaseView->width() - rightWidth - kGrip, 0, 2 * kGrip + 1, h);
    m_LeftHandle->setVisible(left);
    m_RightHandle->setVisible(right);
    m_LeftHandle->raise();
    m_RightHandle->raise();
}

// Turns the place of a border into a wished width and lays out anew. It works in the side-by-side
// mode alone, with x in the base view's coordinates.
void CIDEViewController::dragBorder(bool left, int x)
{
    if (!m_ShowAll || !m_BaseView)
        return;
    const bool l = placed(m_Left);
    const bool r = placed(m_Right);
    const PaneWidths now = paneWidths(m_BaseView->width(), l, r, m_WantLeft, m_WantRight);
    // Dragging one border keeps the other where it stands.
    if (left) {
        // The left line is drawn at the pane's width less 1, hence x + 1. At least 1, because 0
        // would mean the default share and the pane would spring back to it.
        m_WantLeft = std::max(1, x + 1);
        m_WantRight = r ? now.right : m_WantRight;
    } else {
        m_WantRight = std::max(1, m_BaseView->width() - x);
        m_WantLeft = l ? now.left : m_WantLeft;
    }
    // The wish is replaced by the width really given. A drag beyond the limit thus leaves no
    // oversized wish behind that would later be saved or take effect on a wider screen.
    const PaneWidths got = paneWidths(m_BaseView->width(), l, r, m_WantLeft, m_WantRight);
    if (left)
        m_WantLeft = got.left;
    else
        m_WantRight = got.right;
    countAndChangeShowAllViewFrame(l, r);
}

// Called when a grip is let go, not on each move. A width without a wish is left unsaved, so that
// pane goes on following its default share.
void CIDEViewController::saveBorderWidths()
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (m_WantLeft > 0)
        defaults.setValue(kLeftWidthKey, m_WantLeft);
    if (m_WantRight > 0)
        defaults.setValue(kRightWidthKey, m_WantRight);
    defaults.synchronize();
}

// Null until the root controller has loaded its view; asking does not load it.
QWidget* CIDEViewController::rootView() const
{
    return m_Root && m_Root->isViewLoaded() ? m_Root->view() : nullptr;
}

// The one test for "this pane is shown". A removed pane keeps its parent and is just hidden, so
// both are checked. isHidden() is used instead of isVisible(), which would be false as long as the
// window itself is not shown.
bool CIDEViewController::placed(platform::ViewController* c) const
{
    return c && c->isViewLoaded() && c->view()->parentWidget() == m_BaseView && !c->view()->isHidden();
}

bool CIDEViewController::isLeftShown() const
{
    return placed(m_Left);
}

bool CIDEViewController::isRightShown() const
{
    return placed(m_Right);
}

// Shows a pane beneath the root view, so that the root can slide over it. The controller hears of
// the appearance only if the screen is showing; a pane already placed is left alone.
void CIDEViewController::insertBelowRoot(platform::ViewController* c)
{
    if (!c || !m_BaseView || placed(c))
        return;
    QWidget* v = c->view();
    const bool appear = isOnScreen();
    if (appear)
        c->beginAppearanceTransition(true, false);
    v->setParent(m_BaseView);
    if (QWidget* root = rootView())
        v->stackUnder(root);
    // Needed each time: Qt hides a widget when its parent is set, and removePane hides it as well.
    v->show();
    if (appear)
        c->endAppearanceTransition();
}

void CIDEViewController::removePane(platform::ViewController* c)
{
    if (!placed(c))
        return;
    // A pane that goes with the keyboard gives it back to the editor, where
    // the screen's key commands go on working.
    QWidget* focus = QApplication::focusWidget();
    if (focus && c->view()->isAncestorOf(focus))
        Q_EMIT keyboardBackToRoot();
    // The focus was looked at first, because hiding the widget that has it makes Qt move it
    // elsewhere.
    const bool appear = isOnScreen();
    if (appear)
        c->beginAppearanceTransition(false, false);
    c->view()->hide();
    if (appear)
        c->endAppearanceTransition();
}

// Changes the controller in a slot. The old one is hidden and detached but not deleted here; the
// same one again changes nothing, and null empties the slot.
void CIDEViewController::adopt(QPointer<platform::ViewController>& slot, platform::ViewController* controller)
{
    if (slot == controller)
        return;
    if (slot) {
        removePane(slot);
        slot->removeFromParentViewController();
    }
    slot = controller;
    if (controller)
        addChildViewController(controller);
}

void CIDEViewController::setRootViewController(platform::ViewController* controller)
{
    adopt(m_Root, controller);
    // Before the screen's view is loaded the controller is merely kept, and viewDidLoad places its
    // view. Both orders of calls end in the same state.
    if (controller && m_BaseView) {
        controller->view()->setParent(m_BaseView);
        controller->view()->setGeometry(m_BaseView->rect());
        controller->view()->show();
        m_CurrentView = controller->view();
    }
}

void CIDEViewController::setLeftViewController(platform::ViewController* controller)
{
    adopt(m_Left, controller);
}

void CIDEViewController::setRightViewController(platform::ViewController* controller)
{
    adopt(m_Right, controller);
}

void CIDEViewController::loadView()
{
    auto* base = new BaseView;
    base->setObjectName(QStringLiteral("CIDEViewController"));
    setView(base);
}

void CIDEViewController::viewDidLoad()
{
    m_BaseView = view();
    auto makeHandle = [this](bool left) {
        auto* handle = new BorderHandle(m_BaseView);
        handle->setObjectName(left ? QStringLiteral("leftBorderHandle") : QStringLiteral("rightBorderHandle"));
        handle->dragged = [this, left](int x) { dragBorder(left, x); };
        handle->released = [this] { saveBorderWidths(); };
        handle->hide();
        return handle;
    };
    m_LeftHandle = makeHandle(true);
    m_RightHandle = makeHandle(false);
    if (m_Root) {
        QWidget* v = m_Root->view();
        v->setParent(m_BaseView);
        v->setGeometry(m_BaseView->rect());
        v->show();
        m_CurrentView = v;
    }
    // The screen starts in the sliding mode; a saved side-by-side choice is applied by
    // viewDidAppear.
    setNeedSwipeShowMenu(true);
}

void CIDEViewController::viewDidAppear(bool animated)
{
    if (m_Restored)
        return;
    // Set first, so that the saved choice is restored once, at the first appearance. Later
    // appearances keep the layout as it stands.
    m_Restored = true;
    checkAndDoShowAllViews(platform::Device::isPad() && CGlobals::getGlobals()->getIpadAllInScreen());
    Q_EMIT showAllRestored();
}

void CIDEViewController::viewWillLayoutSubviews()
{
    if (!m_BaseView)
        return;
    // Comes first because it may change the mode, on which the rest of this method depends.
    fitShowAllToWidth();
    if (m_ShowAll) {
        countAndChangeShowAllViewFrame(placed(m_Left), placed(m_Right));
        return;
    }
    // A slide aimed at the old size ends now; the panes take the new one.
    if (m_Slide)
        m_Slide->setCurrentTime(m_Slide->totalDuration());
    static_cast<BaseView*>(m_BaseView)->dividers.clear();
    const QRect b = m_BaseView->rect();
    // The sign of the root's x tells which side it is slid to, and it is put at that side's full
    // distance for the new size: a root at 980 on a base of 1000 goes to 780 when the base shrinks
    // to 800.
    if (QWidget* root = rootView())
        root->setGeometry(int(root->x()) == 0 ? 0 : (root->x() > 0 ? int(getLeftViewShowWidth())
                                                                    : -int(getRightViewShowWidth())),
                          0, b.width(), b.height());
    if (placed(m_Left))
        m_Left->view()->setGeometry(0, 0, int(getLeftViewShowWidth()), b.height());
    if (placed(m_Right))
        m_Right->view()->setGeometry(b.width() - int(getRightViewShowWidth()), 0, int(getRightViewShowWidth()),
                                     b.height());
    if (m_CoverButton->parentWidget())
        m_CoverButton->setGeometry(rootView()->rect());
}

void CIDEViewController::viewDidLayoutSubviews()
{
    // Runs after the views have their new places, so that the shadow strip is put beside the
    // root's new edge.
    showShadow(true);
}

// Places panes, editor, lines and grips side by side. Passing false leaves a pane out of the
// division but does not hide it: the caller does that with removePane.
void CIDEViewController::countAndChangeShowAllViewFrame(bool isLeft, bool isRight)
{
    if (!m_BaseView)
        return;
    if (m_CoverButton->parentWidget()) {
        m_CoverButton->hide();
        m_CoverButton->setParent(nullptr);
    }
    const bool left = isLeft && m_Left;
    const bool right = isRight && m_Right;
    if (left)
        insertBelowRoot(m_Left);
    if (right)
        insertBelowRoot(m_Right);
    const int w = m_BaseView->width();
    const int h = m_BaseView->height();
    const PaneWidths widths = paneWidths(w, left, right, m_WantLeft, m_WantRight);
    const int lw = widths.left;
    const int rw = widths.right;
    auto* base = static_cast<BaseView*>(m_BaseView);
    base->dividers.clear();
    if (left) {
        // Each hairline takes its pixel from the pane, not the editor. At 1100 with 300 on both
        // sides, the left pane covers 0 to 298, the line is at 299, the editor covers 300 to 799,
        // the second line is at 800 and the right pane starts at 801.
        m_Left->view()->setGeometry(0, 0, lw - 1, h);
        base->dividers << lw - 1;
    }
    if (QWidget* root = rootView())
        root->setGeometry(lw, 0, w - lw - rw, h);
    if (right) {
        m_Right->view()->setGeometry(w - rw + 1, 0, rw - 1, h);
        base->dividers << w - rw;
    }
    placeBorderHandles(lw, rw, left, right);
    base->update();
}

void CIDEViewController::countAndChangeShowAllViewFrame()
{
    countAndChangeShowAllViewFrame(true, true);
}

void CIDEViewController::changeShowAllViews()
{
    checkAndDoShowAllViews(!m_ShowAll);
}

void CIDEViewController::checkAndDoShowAllViews(bool on)
{
    // Saved only when it changes: each appearance restores the saved choice.
    if (CGlobals::getGlobals()->getIpadAllInScreen() != on)
        CGlobals::getGlobals()->setIpadAllInScreen(on);
    const bool wasNarrowed = m_Narrowed;
    // A choice that does not fit is still saved as on; the screen slides for now, and
    // fitShowAllToWidth goes side by side once there is room.
    m_Narrowed = on && !showAllFits(m_BaseView ? m_BaseView->width() : 0, bool(m_Left), bool(m_Right), m_WantLeft,
                                    m_WantRight);
    // Both panes were asked for, so both are to come back when the width allows.
    m_NarrowedLeft = m_NarrowedRight = m_Narrowed;
    if (on && !m_Narrowed)
        layOutSideBySide(true, true);
    else
        layOutSliding();
    if (m_Narrowed != wasNarrowed)
        Q_EMIT showAllNarrowedChanged(m_Narrowed);
}

void CIDEViewController::layOutSideBySide(bool left, bool right)
{
    stopSlide();
    // stopSlide drops the slide's closing step, which would have cleared this flag for
    // hideSideViewController. Left set, it would block later calls that show or hide a pane.
    m_IsAnimation = false;
    m_ShowAll = true;
    Q_EMIT rightPaneOverRoot(false);
    countAndChangeShowAllViewFrame(left, right);
    // A pane slid in that has no place beside the editor goes.
    if (!left)
        removePane(m_Left);
    if (!right)
        removePane(m_Right);
    setNeedSwipeShowMenu(false);
    showShadow(true);
    rootViewDrawLineAndCheckAndAddShowTextSaveButton();
    tellRoot();
}

// Brings the screen to the resting state of the sliding mode: the editor over the full width, both
// panes hidden, no cover, lines or grips, and the pan recognizer attached.
void CIDEViewController::layOutSliding()
{
    stopSlide();
    m_IsAnimation = false;
    m_ShowAll = false;
    if (m_CoverButton->parentWidget()) {
        m_CoverButton->hide();
        m_CoverButton->setParent(nullptr);
    }
    static_cast<BaseView*>(m_BaseView)->dividers.clear();
    placeBorderHandles(0, 0, false, false);
    if (QWidget* root = rootView())
        root->setGeometry(m_BaseView->rect());
    showShadow(false);
    setNeedSwipeShowMenu(true);
    removePane(m_Left);
    removePane(m_Right);
    rootViewDrawLineAndCheckAndAddShowTextSaveButton();
    tellRoot();
}

// Changes the mode when the width no longer allows side by side, or allows it again. It leaves the
// saved choice alone.
void CIDEViewController::fitShowAllToWidth()
{
    const int w = m_BaseView ? m_BaseView->width() : 0;
    if (w <= 0)
        return;
    if (m_ShowAll) {
        const bool l = placed(m_Left);
        const bool r = placed(m_Right);
        if (showAllFits(w, l, r, m_WantLeft, m_WantRight))
            return;
        // The pane being typed in stays in sight, slid over the editor.
        QPointer<QWidget> f = QApplication::focusWidget();
        const bool inLeft = f && l && m_Left->view()->isAncestorOf(f);
        const bool inRight = f && r && m_Right->view()->isAncestorOf(f);
        // The placed panes are noted before layOutSliding hides them; these two flags are what
        // brings the same panes back later.
        m_Narrowed = true;
        m_NarrowedLeft = l;
        m_NarrowedRight = r;
        layOutSliding();
        if (inRight) {
            showRightViewController(false, false);
            // layOutSliding hid the pane and with it the focused widget, so the focus is set again
            // by hand. The QPointer covers a widget that was destroyed on the way.
            if (f)
                f->setFocus();
        } else if (inLeft) {
            showLeftViewController(false);
            if (f)
                f->setFocus();
        }
        Q_EMIT showAllNarrowedChanged(true);
    } else if (m_Narrowed) {
        // A pane slid in comes along beside the editor when there is room.
        bool l = m_Left && (m_NarrowedLeft || placed(m_Left));
        bool r = m_Right && (m_NarrowedRight || placed(m_Right));
        // First try with the slid-in pane included. If that is too much, the panes remembered from
        // before are tried alone, and layOutSideBySide then hides the extra one.
        if (!showAllFits(w, l, r, m_WantLeft, m_WantRight)) {
            l = m_Left && m_NarrowedLeft;
            r = m_Right && m_NarrowedRight;
            if (!showAllFits(w, l, r, m_WantLeft, m_WantRight))
                return;
        }
        m_Narrowed = false;
        layOutSideBySide(l, r);
        Q_EMIT showAllNarrowedChanged(false);
    }
}

void CIDEViewController::tellRoot()
{
    Q_EMIT leftPaneHiddenChanged(!placed(m_Left));
    Q_EMIT rightPaneHiddenChanged(!placed(m_Right));
}

void CIDEViewController::rootViewDrawLineAndCheckAndAddShowTextSaveButton()
{
    Q_EMIT rootNeedsRedraw();
    if (m_Right)
        invokeIfPresent(m_Right, "doSomeThingForDrawLine");
}

// Drags move the root in the sliding mode only; side by side the recognizer is detached.
void CIDEViewController::setNeedSwipeShowMenu(bool on)
{
    m_NeedSwipeShowMenu = on;
    if (on && m_BaseView)
        m_PanGestureRecognizer->addToView(m_BaseView);
    else
        m_PanGestureRecognizer->removeFromView();
}

namespace {
// The shadow a slid root view casts on the pane beside it: a strip that
// fades out from the root's edge. (A graphics effect on the root would render
// the whole root anew and blur it for every paint of the pane beneath.)
class EdgeShadow : public QWidget {
public:
    static constexpr int kWidth = 8;
    explicit EdgeShadow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("rootShadow"));
        // Clicks on the strip go through to the pane it lies on.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // The side of the root the strip lies on.
    bool rightOfRoot = true;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The dark end, 102 of 255 or 40 percent, is at the root's edge: x 0 of the strip when it
        // lies right of the root, its far end when it lies left.
        QLinearGradient fade(rightOfRoot ? 0 : width(), 0, rightOfRoot ? width() : 0, 0);
        fade.setColorAt(0, QColor(0, 0, 0, 102));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        QPainter(this).fillRect(rect(), fade);
    }
};
} // namespace

void CIDEViewController::showShadow(bool on)
{
    // The wish is kept even if nothing can show now: layoutCurrentViewWithOffset passes it in
    // again at each step of a slide, so the strip follows the root.
    m_IsShowShadow = on;
    QWidget* root = rootView();
    // The shadow shows only while the root view is slid aside.
    const bool visible = root && on && !m_ShowAll && root->x() != 0 && root->parentWidget();
    if (!visible) {
        if (m_Shadow)
            m_Shadow->hide();
        return;
    }
    // The strip has to be a sibling of the root to lie beside it; if the root has moved to another
    // parent, a new strip is made there.
    if (!m_Shadow || m_Shadow->parentWidget() != root->parentWidget()) {
        delete m_Shadow;
        m_Shadow = new EdgeShadow(root->parentWidget());
    }
    auto* shadow = static_cast<EdgeShadow*>(m_Shadow.data());
    // Slid left, the root shows the pane at its right; slid right, at its left.
    shadow->rightOfRoot = root->x() < 0;
    const QRect r = root->geometry();
    // QRect::right() is the last pixel inside, hence + 1: a root 1000 wide at -980 ends at 19, and
    // the strip starts at 20.
    shadow->setGeometry(shadow->rightOfRoot ? r.right() + 1 : r.left() - EdgeShadow::kWidth, r.top(),
                        EdgeShadow::kWidth, r.height());
    shadow->raise();
    shadow->show();
    shadow->update();
}

void CIDEViewController::willShowLeftViewController()
{
    if (!m_Left || !m_BaseView)
        return;
    m_Left->view()->setGeometry(0, 0, int(getLeftViewShowWidth()), m_BaseView->height());
    insertBelowRoot(m_Left);
    // Both panes would overlap beneath the root, so the other one goes. The right pane's method
    // does the same.
    removePane(m_Right);
}

void CIDEViewController::willShowRightViewController()
{
    if (!m_Right || !m_BaseView)
        return;
    const int rw = int(getRightViewShowWidth());
    m_Right->view()->setGeometry(m_BaseView->width() - rw, 0, rw, m_BaseView->height());
    insertBelowRoot(m_Right);
    removePane(m_Left);
    // Over the editor the console offers its own way back.
    Q_EMIT rightPaneOverRoot(true);
}

// Moves the root from where it stands to x, then runs done. A slide under way is replaced, and its
// own done does not run. Without a root view, done runs at once.
void CIDEViewController::slideRootTo(double x, double duration, std::function<void()> done)
{
    QWidget* root = rootView();
    if (!root) {
        if (done)
            done();
        return;
    }
    const int from = root->x();
    const int to = int(x);
    QPointer<QWidget> guard = root;
    stopSlide();
    m_Slide = platform::Animation::animate(
        this, duration,
        [this, guard, from, to](qreal t) {
            if (guard)
                layoutCurrentViewWithOffset(from + (to - from) * t);
        },
        [done](bool) {
            if (done)
                done();
        });
}

void CIDEViewController::stopSlide()
{
    if (m_Slide) {
        // Without its connections the animation can be deleted with no closing step running;
        // callers that replace a slide rely on this.
        m_Slide->disconnect();
        delete m_Slide.data();
    }
}

void CIDEViewController::placeCover()
{
    if (m_ShowAll)
        return;
    if (QWidget* root = rootView()) {
        // As a child of the root the cover moves with it and keeps clicks from the editor; a click
        // on it slides the editor back.
        m_CoverButton->setParent(root);
        m_CoverButton->setGeometry(root->rect());
        m_CoverButton->show();
        m_CoverButton->raise();
    }
    showShadow(true);
}

void CIDEViewController::showLeftViewController(bool animated)
{
    if (!m_Left || m_IsAnimation || !m_BaseView)
        return;
    if (m_ShowAll) {
        // Side by side, the call switches the pane on and off. In the sliding mode it opens the
        // pane, and hideSideViewController closes it.
        if (placed(m_Left)) {
            removePane(m_Left);
            countAndChangeShowAllViewFrame(false, placed(m_Right));
        } else {
            countAndChangeShowAllViewFrame(true, placed(m_Right));
        }
        showShadow(true);
        rootViewDrawLineAndCheckAndAddShowTextSaveButton();
    } else {
        m_IsAnimation = true;
        willShowLeftViewController();
        // The keyboard leaves the covered editor for the pane, where the
        // screen's key commands go on working (Ctrl+2 slides it back).
        QWidget* f = QApplication::focusWidget();
        if (!f || !m_Left->view()->isAncestorOf(f))
            m_Left->view()->setFocus(Qt::OtherFocusReason);
        const double lw = getLeftViewShowWidth();
        // The time shrinks with the distance left, so the speed stays the same: a root dragged
        // halfway, 490 of 980, takes half the duration.
        const double duration = animated ? qAbs(lw - rootView()->x()) / lw * m_AnimationDuration : 0;
        // The flag guards the preparation, not the slide itself: a pane sliding in can be called
        // back midway, and hideSideViewController then starts from the root's current place.
        m_IsAnimation = false;
        slideRootTo(lw, duration, [this] { placeCover(); });
    }
    Q_EMIT leftPaneHiddenChanged(!placed(m_Left));
}

void CIDEViewController::showRightViewController(bool animated, bool isShowText)
{
    if (!m_Right || m_IsAnimation || !m_BaseView)
        return;
    if (m_ShowAll) {
        bool changed = false;
        if (!placed(m_Right)) {
            countAndChangeShowAllViewFrame(placed(m_Left), true);
            changed = true;
        } else if (!isShowText) {
            // With isShowText the caller wants to see the pane, so one already shown stays;
            // without it the call switches the pane off.
            removePane(m_Right);
            countAndChangeShowAllViewFrame(placed(m_Left), false);
            changed = true;
        }
        if (changed) {
            showShadow(true);
            rootViewDrawLineAndCheckAndAddShowTextSaveButton();
        }
    } else {
        // The pane slides over the editor: the keyboard goes along, from the
        // code or from anywhere else in the covered editor (its search field).
        QWidget* focus = QApplication::focusWidget();
        // Asked before willShowRightViewController, which may hide a left pane with the keyboard
        // in it and send the keyboard to the editor.
        const bool editorHadKeyboard =
            (m_RootHasKeyboard && m_RootHasKeyboard()) || (focus && rootView() && rootView()->isAncestorOf(focus));
        m_IsAnimation = true;
        willShowRightViewController();
        if (editorHadKeyboard)
            invokeIfPresent(m_Right, "letConsoleShowKeyBoard");
        const double rw = getRightViewShowWidth();
        const double duration = animated ? qAbs(rw + rootView()->x()) / rw * m_AnimationDuration : 0;
        m_IsAnimation = false;
        slideRootTo(-rw, duration, [this] { placeCover(); });
    }
    Q_EMIT rightPaneHiddenChanged(!placed(m_Right));
}

void CIDEViewController::hideSideViewController(bool animated)
{
    if (m_ShowAll || m_IsAnimation || !rootView())
        return;
    // Unlike when showing, this stays set until the closing step, so a pane cannot be shown while
    // that step is still due to remove both.
    m_IsAnimation = true;
    showShadow(false);
    const double x = rootView()->x();
    const double width = x > 0 ? getLeftViewShowWidth() : getRightViewShowWidth();
    const double duration = animated ? qAbs(x) / width * m_AnimationDuration : 0;
    slideRootTo(0, duration, [this] {
        if (m_CoverButton->parentWidget()) {
            m_CoverButton->hide();
            m_CoverButton->setParent(nullptr);
        }
        // The panes go after the slide, since they are in sight while the root moves back.
        // removePane ignores the one that is not placed.
        removePane(m_Left);
        removePane(m_Right);
        m_IsAnimation = false;
        showShadow(false);
        tellRoot();
    });
}

// Follows a drag in the sliding mode: the start brings in the pane to be uncovered, moves shift
// the root, and the end settles it open or closed.
void CIDEViewController::pan(platform::PanGestureRecognizer* recognizer)
{
    QWidget* root = rootView();
    if (!root || m_ShowAll)
        return;
    using State = platform::GestureRecognizer::State;
    const QPointF velocity = recognizer->velocityInView(m_BaseView);
    switch (recognizer->state()) {
    case State::Began:
        m_StartPanPoint = root->pos();
        // The first direction picks the pane, but only if the root is not slid the other way:
        // dragging right from an open right pane just closes it.
        if (velocity.x() > 0 && root->x() >= 0 && m_Left)
            willShowLeftViewController();
        else if (velocity.x() < 0 && root->x() <= 0 && m_Right)
            willShowRightViewController();
        return;
    case State::Ended: {
        const int x = root->x();
        if (x != 0 && x != int(getLeftViewShowWidth()) && x != -int(getRightViewShowWidth())) {
            // Between the resting places the last direction decides: let go at 300 while moving
            // right, the left pane opens fully; while moving left, the editor returns. Up to 20
            // pixels the editor returns either way.
            if (m_PanMovingRightOrLeft && x > 20)
                showLeftViewController(true);
            else if (!m_PanMovingRightOrLeft && x < -20)
                showRightViewController(true, false);
            else
                hideSideViewController();
        } else if (x == 0) {
            // The root is back at 0, but the pane placed at the start of the drag is still there;
            // this clears it away without a slide.
            hideSideViewController(false);
        }
        return;
    }
    default:
        break;
    }
    // The root goes no further than the pane's width, and stays at 0 on a side where no pane is
    // placed, so no empty space is uncovered.
    double x = recognizer->translationInView(m_BaseView).x() + m_StartPanPoint.x();
    if (x > 0)
        x = placed(m_Left) ? qMin(x, getLeftViewShowWidth()) : 0;
    else if (x < 0)
        x = placed(m_Right) ? qMax(x, -getRightViewShowWidth()) : 0;
    if (int(x) != root->x())
        layoutCurrentViewWithOffset(x);
    // Without sideways speed the last direction is kept, so a pause before letting go does not
    // change the outcome.
    if (velocity.x() > 0)
        m_PanMovingRightOrLeft = true;
    else if (velocity.x() < 0)
        m_PanMovingRightOrLeft = false;
}

void CIDEViewController::layoutCurrentViewWithOffset(double x)
{
    QWidget* root = rootView();
    if (!root || !m_BaseView)
        return;
    // The root keeps its full width and just moves, so its contents need not be laid out anew at
    // each step.
    root->setGeometry(int(x), 0, m_BaseView->width(), m_BaseView->height());
    showShadow(m_IsShowShadow);
    // What the cover paints depends on the root's place, so it is painted again after each move.
    if (m_CoverButton->parentWidget() == root)
        m_CoverButton->update();
}

void CIDEViewController::askRightViewControllerDo(const QString& text, const QString& fullpath)
{
    // The right pane is the console the app gave the IDE.
    if (auto* console = dynamic_cast<CConsoleInput*>(m_Right.data())) {
        console->askMeToShowText(text, fullpath);
        Q_EMIT textHandedToConsole(text, fullpath);
    }
}
