/*
 * Builds the pattern lock screen, turns a drag over its dots into a key and hands that key to
 * whoever decides on it. The factory fills in the fields first, loadView makes the widgets and
 * connects the area's callbacks, and viewDidLoad adds the dots. During a drag, m_Dots collects the
 * tags in touch order while the area keeps the matching widgets for its line. On release the key
 * goes to the handler, the delegate or the lock check, and passWordErrReasonAndClear puts the dots
 * back to rest with a new note. The lock data is cleared once, on removal or at the latest in the
 * destructor.
 */
#include "foundation/shell/DrawPatternLockViewController.h"

#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CDrawPatternLockViewControllerDelegate.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CUseOpForBaseAll.h"
#include "foundation/shell/DrawPatternLockView.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <QTimer>

namespace {
// A dot at rest: drawn in the skin's click colour.
QImage patternDotOffImage()
{
    return platform::ImageRendering::withMode(
        CImageManager::getOrCreatePubColorImage(QStringLiteral("dot_off.png"), true),
        platform::ImageRendering::Mode::Template);
}
} // namespace

DrawPatternLockViewController::DrawPatternLockViewController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
    // No gesture closes a lock, and the floating button stays away from it.
    m_IsAddGestureForClose = false;
    m_IsAddPanForClose = false;
    m_IsShowButton = false;
    clearGestureOnly();
}

DrawPatternLockViewController::~DrawPatternLockViewController()
{
    // Covers a screen destroyed without having been removed through viewDidDisappear. The flag
    // keeps a late deletion from clearing the data a second time, when a newer lock may already be
    // up.
    if (!m_ClearedLockData)
        CUseOpForBaseAll::clearLockData();
}

DrawPatternLockViewController* DrawPatternLockViewController::createDrawPatternLockViewController(
    const QString& title, const QString& andNote, bool andIsCanGoBack, platform::ViewController* andDeleage)
{
    return createDrawPatternLockViewController(title, andNote, andIsCanGoBack, andDeleage, true);
}

DrawPatternLockViewController* DrawPatternLockViewController::createDrawPatternLockViewController(
    const QString& title, const QString& andNote, bool andIsCanGoBack, platform::ViewController* andDeleage,
    bool isUseFaceID)
{
    // The fields are set only after construction, so the constructor can't depend on them;
    // viewDidLoad reads them later. m_IsCheckLock is not set here and stays false until the caller
    // changes it.
    auto* c = new DrawPatternLockViewController(CFunction::changeNibName(QStringLiteral("CLockController")));
    c->m_Title = title;
    c->m_Note = andNote;
    c->m_IsCanGoBack = andIsCanGoBack;
    c->m_Delegate = andDeleage;
    c->m_IsUseFaceID = isUseFaceID;
    return c;
}

void DrawPatternLockViewController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_Back = new QWidget(content);
    m_Back->setObjectName(QStringLiteral("m_BackView"));
    m_Back->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_NoteLabelView = new platform::Label(content);
    m_NoteLabelView->setObjectName(QStringLiteral("m_NoteLabel"));
    m_NoteLabelView->setAlignment(Qt::AlignCenter);
    m_NoteLabelView->setNumberOfLines(0);
    m_Area = new DrawPatternLockView(content);
    // The points arrive in the area's own coordinates, the same ones hitTag and the track point
    // use.
    m_Area->onBegan = [this](const QPointF& p) { touchesBegan(p); };
    m_Area->onMoved = [this](const QPointF& p) { touchesMoved(p); };
    m_Area->onEnded = [this](const QPointF& p) { touchesEnded(p); };
}

void DrawPatternLockViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    if (!m_IsCanGoBack && m_NavigationItem())
        m_NavigationItem()->setLeftBarButtonItem(nullptr);
    CReInterface::changeNavigationBarTitleNormal(m_Title, m_NavigationItem());
    CSkinManager::changeNormalLabelText(m_NoteLabelView);
    m_NoteLabelView->setText(m_Note);
    // Column by column, so the tags run 1 4 7 2 5 8 3 6 9 in creation order.
    const QColor tint = CSkinManager::getSkinManager()->clickTextColor();
    const QImage off = patternDotOffImage();
    for (int c = 0; c < 3; ++c) {
        // The creation order matters: viewWillLayoutSubviews places the dots by child order,
        // column by column. Together the two loops give rows 1 2 3, 4 5 6 and 7 8 9; changing one
        // alone would move the tags and so change the key of a drawn shape.
        for (int b : {1, 4, 7}) {
            auto* dot = new platform::ImageView(off, m_Area);
            dot->setTintColor(tint);
            dot->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
            // Without the picture the dot still gets a size, so it can be hit.
            dot->resize(off.isNull() ? QSize(60, 60) : off.deviceIndependentSize().toSize());
            // The mouse goes through the dots to the area, which does its own hit test; otherwise
            // a press on a dot could miss the area's handlers.
            dot->setAttribute(Qt::WA_TransparentForMouseEvents);
            DrawPatternLockView::setTag(dot, c + b);
            dot->setObjectName(QStringLiteral("dot%1").arg(c + b));
        }
    }
    // A wait that is still running when the screen loads is shown at once, in place of the note
    // set above.
    if (m_IsCheckLock && CLockUseOp::waitLeftMs() > 0)
        showWaitLeft();
}

void DrawPatternLockViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int w = content->width();
    const int h = content->height();
    const int noteH = 80;
    // The square leaves 20 points on either side and room for the note, up to 420. For 400 x 600
    // it is min(360, 480, 420) = 360, so top is (600 - 360 - 80) / 2 = 80 and the area starts at
    // (20, 160). A tiny window gives 0, not a negative size.
    const int side = qMax(0, qMin(qMin(w - 40, h - noteH - 40), 420));
    m_Back->setGeometry(content->rect());
    const int top = qMax(0, (h - side - noteH) / 2);
    m_NoteLabelView->setGeometry(20, top, w - 40, noteH);
    m_Area->setGeometry((w - side) / 2, top + noteH, side, side);
    // Cell sizes in whole points; the n-th dot sits in column n div 3, row n mod 3.
    const int cw = side / 3;
    const int ch = side / 3;
    int n = 0;
    for (QObject* child : m_Area->children()) {
        auto* dot = qobject_cast<QWidget*>(child);
        // Untagged children must not advance n, or the dots after them would land in the wrong
        // cells.
        if (!dot || DrawPatternLockView::tagOf(dot) <= 0)
            continue;
        // With side 360 a cell is 120 wide: n = 5, the dot tagged 8, gets x = 60 + 120 = 180 and y
        // = 60 + 240 = 300, the middle column of the bottom row.
        const int x = cw / 2 + cw * (n / 3);
        const int y = ch / 2 + ch * (n % 3);
        dot->move(x - dot->width() / 2, y - dot->height() / 2);
        ++n;
    }
}

void DrawPatternLockViewController::passWordErrReasonAndClear(const QString& reason)
{
    // A caller may set a reason before the screen was shown; the area and the label exist only
    // after loading.
    if (!isViewLoaded())
        view();
    m_Area->clearDotViews();
    const QColor tint = CSkinManager::getSkinManager()->clickTextColor();
    const QImage off = patternDotOffImage();
    for (QObject* child : m_Area->children()) {
        if (auto* dot = qobject_cast<platform::ImageView*>(child)) {
            dot->setImage(off);
            dot->setTintColor(tint);
        }
    }
    m_Area->update();
    // Kept because touchesBegan passes m_Note back in when it cleans the dots, so the latest
    // message survives a new pattern.
    m_Note = reason;
    m_NoteLabelView->setText(reason);
}

void DrawPatternLockViewController::showWaitLeft()
{
    // The time left is asked for again on each tick and not counted down here, so a late tick
    // can't make the display drift.
    const qint64 left = CLockUseOp::waitLeftMs();
    if (left <= 0) {
        if (m_WaitTimer)
            m_WaitTimer->stop();
        passWordErrReasonAndClear(CLanguageManager::getGlobalValueByKey(QStringLiteral("enterPassword")));
        return;
    }
    // Rounded up: 1 ms and 1000 ms both show 1, 1001 ms shows 2, so 0 is not shown while the wait
    // lasts.
    const qint64 seconds = (left + 999) / 1000;
    passWordErrReasonAndClear(
        CLanguageManager::getGlobalValueByKey(QStringLiteral("lockWaitSeconds")).arg(seconds));
    // The timer is made once and reused by later waits; as a child of this controller it goes away
    // with it.
    if (!m_WaitTimer) {
        m_WaitTimer = new QTimer(this);
        m_WaitTimer->setInterval(1000);
        connect(m_WaitTimer, &QTimer::timeout, this, &DrawPatternLockViewController::showWaitLeft);
    }
    if (!m_WaitTimer->isActive())
        m_WaitTimer->start();
}

void DrawPatternLockViewController::getTheKeyDo(const QString& key)
{
    // The first receiver found takes the key: the handler, then the delegate, then the lock check.
    // The cast gives null for a delegate that is unset, already deleted or without this interface,
    // so those cases fall through to the lock check.
    if (m_KeyHandler) {
        m_KeyHandler(key);
        return;
    }
    if (auto* delegate = dynamic_cast<CDrawPatternLockViewControllerDelegate*>(m_Delegate.data())) {
        delegate->finishOneKey(key, this);
        return;
    }
    CLockUseOp::checkPassWord(key, nullptr, this, {});
}

void DrawPatternLockViewController::useTheFaceID()
{
    CFaceID::startCFaceIDWithMessage(QStringLiteral("   "), QString(), this, this);
}

void DrawPatternLockViewController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    // Runs on each appearance, so coming back to this screen starts it again.
    if (m_IsUseFaceID)
        useTheFaceID();
}

void DrawPatternLockViewController::viewDidDisappear(bool animated)
{
    CBaseViewController::viewDidDisappear(animated);
    // Gone for good: no lock is up any more (the app may lock again at once).
    if (isBeingRemoved() && !m_ClearedLockData) {
        m_ClearedLockData = true;
        CUseOpForBaseAll::clearLockData();
    }
}

void DrawPatternLockViewController::touchesBegan(const QPointF& point)
{
    // The key is built from m_Dots alone, so a leftover tag would become part of the next pattern.
    m_Dots.clear();
    // A new pattern starts on clean dots.
    if (!m_Area->dotViews().isEmpty())
        passWordErrReasonAndClear(m_Note);
    // The press counts as the first move, so a drag that starts on a dot includes it.
    touchesMoved(point);
}

void DrawPatternLockViewController::touchesMoved(const QPointF& point)
{
    // The line follows the pointer even when no new dot is met. The repaint it asks for comes
    // later, so a dot added below is already in it.
    m_Area->drawLineFromLastDotTo(point);
    const int tag = m_Area->hitTag(point);
    // A dot counts once per pattern; crossing it again changes neither the key nor the line.
    if (tag < 0 || m_Dots.contains(tag))
        return;
    m_Dots << tag;
    if (QWidget* dot = m_Area->dotWithTag(tag)) {
        m_Area->addDotView(dot);
        if (auto* image = qobject_cast<platform::ImageView*>(dot))
            image->setImage(CImageManager::getOrCreatePubImage(QStringLiteral("dot_on.png"), true));
    }
}

void DrawPatternLockViewController::touchesEnded(const QPointF&)
{
    // The last line ends at the last dot.
    m_Area->update();
    // A press that met no dot hands over an empty key.
    getTheKeyDo(getKey());
}

QString DrawPatternLockViewController::keyForDots(const QList<int>& dots)
{
    // Two digits per dot, in touch order: dots 1, 2, 5 give "010205", while 5, 2, 1 give "050201".
    QString key;
    for (int d : dots)
        key += QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
    return key;
}

QString DrawPatternLockViewController::getKey() const
{
    return keyForDots(m_Dots);
}

void DrawPatternLockViewController::gotoBack()
{
    if (!m_IsCanGoBack)
        return;
    CBaseViewController::gotoBack();
}

bool DrawPatternLockViewController::goBackByKey()
{
    // A second press while the screen is already leaving does not go back twice. The answer is
    // true either way, also when the screen stays.
    if (m_IsCanGoBack && !isBeingRemoved())
        gotoBack();
    return true;
}

QList<platform::KeyCommand> DrawPatternLockViewController::keyCommands()
{
    if (!m_IsCanGoBack)
        return {};
    return {platform::KeyCommand{QKeySequence(Qt::CTRL | Qt::Key_Escape), [this] { gotoBack(); },
                                 QStringLiteral("goBack")}};
}
