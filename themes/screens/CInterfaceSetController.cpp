/*
 * Shows a list of tab names as a grid of thumbnails that can be dragged or deleted while editing,
 * then stores what is left as the tab bar's order. A thumbnail's 1-based tag is the single record
 * of its place: createThumbViews hands tags out, dragging and deleting renumber them, and
 * currentOrder turns them back into a list of names. m_Thumbs itself stays in creation order and
 * holds deleted thumbnails until the next save. Homes are computed from tag and screen width, so
 * after a tag changes the home must be set again. Leaving edit mode or resetting ends in
 * saveOrder, which also has the main controller rebuild its tabs.
 */
#include "themes/screens/CInterfaceSetController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CMainController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"

#include <QLineF>
#include <QScrollArea>
#include <QScrollBar>

namespace {

QString interfaceText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Measures of the scrolled grid, except kScrollTop, which is the height of the band above the
// scroll view that holds the reset button. kSwapDistance is how near a dragged centre must come to
// another home's centre to take its place.
constexpr qreal kThumbSide = 64;
constexpr qreal kBigThumbSide = 83.2;
constexpr qreal kRowHeight = 99;
constexpr qreal kGridTop = 30;
constexpr qreal kScrollTop = 50;
constexpr qreal kSwapDistance = 50;

} // namespace

CInterfaceSetController::CInterfaceSetController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

CInterfaceSetController* CInterfaceSetController::createInterfaceSetController()
{
    return new CInterfaceSetController(CFunction::changeNibName(QStringLiteral("CInterfaceSetController")));
}

// The result is a text key, not the shown caption; createThumbViews looks it up in the current
// language.
QString CInterfaceSetController::getTypeName(const QString& tabKey)
{
    static const std::pair<const char*, const char*> captions[] = {
        {"setImage", "setTitle"}, {"pythonImage", "python"},        {"web", "netWork"},
        {"bookImage", "learn"},   {"nearFriendImage", "shenbinyou"}, {"consoleImage", "console"},
    };
    for (const auto& [tab, caption] : captions) {
        if (tabKey == QLatin1String(tab))
            return QString::fromLatin1(caption);
    }
    return {};
}

// One column for each full 106 of width, and at least one so that the divisions by the column
// count hold. A width of 320 gives 3.
int CInterfaceSetController::gridColumns(qreal width)
{
    return qMax(1, int(width / 106));
}

// The free width is shared among the n gaps between and beside the columns plus one. At 320 that
// is (320 - 3 * 64) / 4 = 32.
qreal CInterfaceSetController::gridPadding(qreal width)
{
    const int n = gridColumns(width);
    return (width - kThumbSide * n) / (n + 1);
}

// Places fill row by row. At width 320, index 4 is column 1 of row 1: x = 1 * (32 + 64) + 32 = 128
// and y = 1 * 99 + 30 = 129.
QPointF CInterfaceSetController::gridOrigin(int index, qreal width)
{
    const int n = gridColumns(width);
    const qreal p = gridPadding(width);
    return {(index % n) * (p + kThumbSide) + p, (index / n) * kRowHeight + kGridTop};
}

// ---- the page ------------------------------------------------------------------------

void CInterfaceSetController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_Scroll = new QScrollArea(content);
    m_Scroll->setObjectName(QStringLiteral("m_ThumbScrollView"));
    m_Scroll->setFrameShape(QFrame::NoFrame);
    // The content is not stretched to the viewport, because placeThumbViews sizes it from the
    // number of rows.
    m_Scroll->setWidgetResizable(false);
    m_Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Scroll->setStyleSheet(QStringLiteral("QScrollArea, #qt_scrollarea_viewport, #qt_scrollarea_viewport > QWidget { background: transparent; }"));
    m_ThumbContent = new QWidget;
    m_ThumbContent->setObjectName(QStringLiteral("ThumbContent"));
    m_Scroll->setWidget(m_ThumbContent);
    m_Reset = new platform::Button(content);
    m_Reset->setObjectName(QStringLiteral("m_ReSetButton"));
    connect(m_Reset, &QAbstractButton::clicked, this, &CInterfaceSetController::reSetTabbars);
    m_Edit = new platform::BarButtonItem(this);
}

void CInterfaceSetController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    // Registered once its presenter owns it, so that the registry does not
    // keep it after it closes.
    CControllerManager::setInterfaceController(this);
    CReInterface::changeNavigationBarTitleNormal(interfaceText("interface"), m_NavigationItem());
    CSkinManager::changeButtonToNormalBorderAndText(m_Reset, interfaceText("reSet"));
    changeEditItem();
    m_NavigationItem()->setRightBarButtonItem(m_Edit);
    createThumbViews(CGlobals::getGlobals()->getAllUseTabbar());
}

// Run again at each change of m_IsEdit, since the label is chosen here; m_IsEdit must already hold
// the new state. The action reads the flag when pressed, so it always toggles.
void CInterfaceSetController::changeEditItem()
{
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_Edit, interfaceText(m_IsEdit ? "done" : "edit"),
                                                           [this] { setEditing(!m_IsEdit); });
}

// The screen's width rather than the scroll view's, so homes can be computed before the scroll
// view has been laid out.
qreal CInterfaceSetController::gridWidth() const
{
    return CGlobals::getGlobals()->getScreenFrame().width();
}

void CInterfaceSetController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int h = CReInterface::buttonHeight();
    const QString title = m_Reset->title();
    m_Reset->setGeometry(15, (int(kScrollTop) - h) / 2, CReInterface::textButtonWidth(title, 0), h);
    m_Scroll->setGeometry(0, int(kScrollTop), content->width(), qMax(0, content->height() - int(kScrollTop)));
    // The scroll view lies behind the page's other content.
    m_Scroll->lower();
    // Placing sets every open thumbnail's frame to its home, so it is done only for a new width;
    // otherwise any layout pass would pull a thumbnail out of a running drag.
    if (gridWidth() != m_PlacedWidth)
        placeThumbViews();
}

// m_IsEdit is left alone, so thumbnails rebuilt during editing can still be moved, but moves and
// deletions not yet saved are dropped.
void CInterfaceSetController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                       double duration)
{
    CBaseViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    // A turn starts again from the stored order.
    createThumbViews(CGlobals::getGlobals()->getAllUseTabbar());
}

void CInterfaceSetController::gotoBackDoSomething()
{
    // Leaving while editing keeps what was arranged.
    if (m_IsEdit)
        setEditing(false);
    // Cleared only while this page is the registered one, so that another page's registration is
    // left in place.
    if (CControllerManager::getInterfaceController() == this)
        CControllerManager::setInterfaceController(nullptr);
}

// ---- thumbnails ----------------------------------------------------------------------

QList<CThumbImageView*> CInterfaceSetController::m_AllThumbViews() const
{
    // Deleted thumbnails are still in the result until saveOrder destroys them, so callers have to
    // check getIsClose themselves.
    QList<CThumbImageView*> out;
    for (const QPointer<CThumbImageView>& v : m_Thumbs) {
        if (v)
            out << v.data();
    }
    return out;
}

void CInterfaceSetController::createThumbViews(const QStringList& order)
{
    for (const QPointer<CThumbImageView>& v : m_Thumbs)
        delete v.data();
    m_Thumbs.clear();
    const qreal w = gridWidth();
    int tag = 0;
    for (const QString& name : order) {
        // A tab without a picture gets no thumbnail, and so leaves the order
        // saved next.
        CThumbImageView* v = CThumbImageView::createThumbImageView(
            gridOrigin(tag, w), tag + 1, name, CLanguageManager::getGlobalValueByKey(getTypeName(name)), this,
            m_ThumbContent);
        if (!v)
            continue;
        // Counted up only for a thumbnail that was made, so the tags run 1, 2, 3 without gaps even
        // when a name is skipped.
        ++tag;
        v->setIsCanMove(m_IsEdit);
        v->setButtonHidden(!m_IsEdit);
        v->show();
        m_Thumbs << v;
    }
    m_PlacedWidth = -1;
    placeThumbViews();
}

QRectF CInterfaceSetController::homeFor(const CThumbImageView* view) const
{
    const QPointF origin = gridOrigin(view->getTag() - 1, gridWidth());
    // The present home size is kept, and only a home still at normal size grows for an enlarged
    // thumbnail: 64 is below 65 and becomes 83.2, while 83.2 stays as it is.
    QSizeF size = view->getHome().size();
    if (view->getIsShowBig() && size.width() < 65)
        size = QSizeF(kBigThumbSide, kBigThumbSide);
    return {origin, size};
}

void CInterfaceSetController::placeThumbViews()
{
    if (!m_ThumbContent)
        return;
    const qreal w = gridWidth();
    m_PlacedWidth = w;
    int rows = 0;
    const int n = gridColumns(w);
    for (CThumbImageView* v : m_AllThumbViews()) {
        if (v->getIsClose())
            continue;
        v->setHome(homeFor(v));
        v->setFrame(v->getHome());
        // The highest tag decides the height. Six thumbnails in 3 columns give (6 - 1) / 3 + 1 = 2
        // rows, so 2 * 99 + 30 + 40 = 268, or the viewport's height if that is larger.
        rows = qMax(rows, (v->getTag() - 1) / n + 1);
    }
    const int viewportHeight = m_Scroll ? m_Scroll->viewport()->height() : 0;
    m_ThumbContent->resize(int(w), qMax(viewportHeight, int(rows * kRowHeight + kGridTop + 40)));
}

QStringList CInterfaceSetController::currentOrder() const
{
    QList<CThumbImageView*> kept;
    for (CThumbImageView* v : m_AllThumbViews()) {
        if (!v->getIsClose())
            kept << v;
    }
    // Starts as empty strings that each thumbnail fills at its tag's place. Thumbnails created as
    // A, B, C and now tagged 2, 3, 1 give C, A, B. Places left unfilled are removed at the end.
    QStringList order(kept.size());
    for (CThumbImageView* v : kept) {
        const int at = v->getTag() - 1;
        if (at >= 0 && at < order.size())
            order[at] = v->getImageName();
    }
    order.removeAll(QString());
    return order;
}

void CInterfaceSetController::setEditing(bool on)
{
    // Setting the present state again does nothing, so a repeated call neither saves nor touches
    // the back gestures twice.
    if (on == m_IsEdit)
        return;
    m_IsEdit = on;
    changeEditItem();
    for (CThumbImageView* v : m_AllThumbViews()) {
        if (v->getIsClose())
            continue;
        v->setIsCanMove(on);
        v->setButtonHidden(!on);
    }
    if (on) {
        // Dragging a thumbnail must not take the page away.
        removeTheBackViewAllGestures();
        return;
    }
    addTheBackViewAllGestures();
    saveOrder();
}

void CInterfaceSetController::saveOrder()
{
    const QStringList order = currentOrder();
    // The order has been read by now, so the thumbnails marked as deleted can go. Deleting one
    // nulls its QPointer, and removeAll then drops the null entries.
    for (const QPointer<CThumbImageView>& v : m_Thumbs) {
        if (v && v->getIsClose())
            delete v.data();
    }
    m_Thumbs.removeAll(QPointer<CThumbImageView>());
    // With every thumbnail deleted nothing is stored, and the tab bar keeps the order it had.
    if (order.isEmpty())
        return;
    // The tab bar takes the order either way; a failed write is told.
    CGlobals* g = CGlobals::getGlobals();
    if (!g->setTabbarNames(order, true) || g->lastTabbarSaveFailed())
        CMBProgressHUD::showHudAutoHideWithText(interfaceText("tabOrderSaveFailed"));
    if (CMainController* main = CControllerManager::getMainController())
        main->changeControllers();
}

void CInterfaceSetController::reSetTabbars()
{
    // Editing is ended by hand instead of through setEditing(false), which would first store the
    // arrangement that is about to be discarded. The flag must be off before createThumbViews,
    // which reads it to set up the new thumbnails.
    if (m_IsEdit) {
        m_IsEdit = false;
        changeEditItem();
        addTheBackViewAllGestures();
    }
    createThumbViews(CGlobals::defaultTabbarNames());
    saveOrder();
}

void CInterfaceSetController::startThumbImageEdit()
{
    setEditing(true);
}

void CInterfaceSetController::thumbImageViewMoved(CThumbImageView* dragged)
{
    // The visible part of the content, in the content's own coordinates. A thumbnail dragged
    // wholly outside it changes nothing.
    const QRectF bounds(QPointF(m_Scroll->horizontalScrollBar()->value(), m_Scroll->verticalScrollBar()->value()),
                        QSizeF(m_Scroll->viewport()->size()));
    if (!dragged->frame().intersects(bounds))
        return;
    const QPointF centre = dragged->frame().center();
    CThumbImageView* target = nullptr;
    for (CThumbImageView* v : m_AllThumbViews()) {
        if (v == dragged || v->getIsClose())
            continue;
        // Measured to the other thumbnail's home, not its frame, so it does not matter where that
        // one is drawn at the moment. The first match in creation order wins.
        if (QLineF(v->getHome().center(), centre).length() < kSwapDistance) {
            target = v;
            break;
        }
    }
    if (!target)
        return;
    const int j = dragged->getTag();
    const int k = target->getTag();
    QList<CThumbImageView*> moved;
    for (CThumbImageView* v : m_AllThumbViews()) {
        if (v == dragged || v->getIsClose())
            continue;
        const int t = v->getTag();
        // The thumbnails between the two places close up by one toward the gap. Dragging tag 2
        // onto 5 turns 3, 4, 5 into 2, 3, 4; dragging 5 onto 2 turns 2, 3, 4 into 3, 4, 5. The
        // dragged one then takes the target's old tag, so the tags stay unique.
        if (j < k && t > j && t <= k) {
            v->changeTag(t - 1);
            moved << v;
        } else if (k < j && t >= k && t < j) {
            v->changeTag(t + 1);
            moved << v;
        }
    }
    dragged->changeTag(k);
    // The dragged one stays under the finger; it goes to its new home when
    // it is let go.
    dragged->setHome(homeFor(dragged));
    for (CThumbImageView* v : moved) {
        v->setHome(homeFor(v));
        v->goHome();
    }
}

// The thumbnail is only marked and hidden; saveOrder destroys it. Later tags move down by one to
// keep the numbering free of gaps: with 3 deleted, 4, 5, 6 become 3, 4, 5.
void CInterfaceSetController::onDeleteButtonPressed(CThumbImageView* view)
{
    const int tag = view->getTag();
    view->setisClose(true);
    view->hide();
    for (CThumbImageView* v : m_AllThumbViews()) {
        if (v->getIsClose() || v->getTag() <= tag)
            continue;
        v->changeTag(v->getTag() - 1);
        v->setHome(homeFor(v));
        v->goHome();
    }
}
