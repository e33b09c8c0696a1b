/*
 * Shows short notices in a box laid over the key window, through two shared controllers: one hides
 * on a timer, the other stays until told. A notice sets the text, brings the box to the key
 * window, measures the text, collects the rectangles of controls, texts and lists, and takes the
 * lowest place clear of them. While it shows, an event filter on the application watches other
 * widgets and posts one new placement for a burst of changes. The window can take the box with it
 * when it goes, so the box is held by a guarded pointer and made again on demand.
 */
#include "appearance/CNotifyController.h"

#include "appearance/CControlPlaces.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/Window.h"

#include <QAbstractItemView>
#include <QApplication>

#include <algorithm>
#include <cmath>

namespace {
QPointer<CNotifyController> g_timed;
QPointer<CNotifyController> g_always;
int g_showMs = CNotifyController::kShowMs;

// Room kept between the box and the controls and window edges around it.
constexpr int kGap = 6;

// Hands on the widgets of the application that move, resize, show or hide.
class LayoutFollower : public QObject {
public:
    LayoutFollower(std::function<void(QWidget*)> changed, QObject* parent)
        : QObject(parent), m_Changed(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if ((t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)
            && watched->isWidgetType())
            m_Changed(static_cast<QWidget*>(watched));
        return false;
    }

private:
    std::function<void(QWidget*)> m_Changed;
};

} // namespace

int CNotifyController::showMs()
{
    return g_showMs;
}

void CNotifyController::setShowMs(int ms)
{
    // Applies from the next startTimer on; a timer already running keeps its old length.
    g_showMs = ms;
}

CNotifyController::CNotifyController(const QString& nibName) : platform::ViewController(CFunction::changeNibName(nibName))
{
}

CNotifyController::~CNotifyController()
{
    followLayout(false);
    // The box isn't this controller's child, so it has to be let go here; the guarded pointer is
    // null when the window has already taken it.
    if (m_Window)
        m_Window->deleteLater();
}

CNotifyController* CNotifyController::createNotifyController()
{
    auto* c = new CNotifyController;
    // The notice's box in the window, above every screen, hidden at first:
    // rounded, in the skin's bar colour or picture, with a faint edge.
    auto* box = new platform::ImageView;
    box->setCornerRadius(6);
    box->setObjectName(QStringLiteral("NotifyWindow"));
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->resize(platform::Device::screenSize().width(), kHeight);
    if (platform::Window* win = platform::Window::keyWindow())
        win->addOverlay(box);
    box->hide();
    c->m_Window = box;
    c->view()->setParent(box);
    c->view()->setGeometry(box->rect());
    return c;
}

// A notice whose box went with its window is made anew.
static CNotifyController* keptOrNew(QPointer<CNotifyController>& held)
{
    // A live controller without a box has lost its window. It is destroyed on return to the event
    // loop, while the pointer is cleared now so that the next test makes a new one.
    if (held && !held->notifyWindow()) {
        held->deleteLater();
        held = nullptr;
    }
    if (!held)
        held = CNotifyController::createNotifyController();
    return held;
}

CNotifyController* CNotifyController::getNotifyController()
{
    return keptOrNew(g_timed);
}

CNotifyController* CNotifyController::getNotifyAlwaysController()
{
    return keptOrNew(g_always);
}

bool CNotifyController::hasNotifyAlwaysController()
{
    return !g_always.isNull();
}

bool CNotifyController::prefersStatusBarHidden()
{
    return CGlobals::getGlobals()->getISFullScreen();
}

void CNotifyController::loadView()
{
    auto* v = new QWidget;
    m_Label = new platform::Label(v);
    m_Label->setAlignment(Qt::AlignCenter);
    m_Label->setObjectName(QStringLiteral("m_NotifyLabel"));
    setView(v);
}

void CNotifyController::viewDidLoad()
{
    changeLabelBackAndTextColor();
}

void CNotifyController::changeLabelBackAndTextColor()
{
    if (!m_Label)
        return;
    // The label fills the view, so this has to run after the view has been given its new size.
    m_Label->setGeometry(view()->rect());
    m_Label->setBackgroundColor(QColor());
    CSkinManager* skin = CSkinManager::getSkinManager();
    if (auto* box = qobject_cast<platform::ImageView*>(m_Window.data())) {
        // Solid in the bar colour in every skin: a cut of the background
        // picture made the box look like a hole in the page.
        box->setImage(QImage());
        box->setBackgroundColor(skin->barBackColor());
        box->setBorder(1, skin->textNoImportColor());
    }
    CSkinManager::changeLabelTextColor(m_Label, 16);
}

QList<QRect> CNotifyController::controlRects(const QWidget* window)
{
    return CControlPlaces::controlRects(window, CControlPlaces::Lists::Whole);
}

void CNotifyController::obstaclesIn(const QWidget* window, const QList<const QWidget*>& skip,
                                    QList<QRect>& obstacles, QList<QRect>& lists)
{
    if (!window)
        return;
    auto skipped = [&skip](const QWidget* w) {
        // Matches a widget in the list and whatever it contains, so a notice's label isn't taken
        // for an obstacle to itself.
        return std::any_of(skip.cbegin(), skip.cend(), [w](const QWidget* s) { return s && (s == w || s->isAncestorOf(w)); });
    };
    // Where a widget shows: cut by the frames around it.
    auto shown = [window](const QWidget* w) {
        QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        // Intersecting with each parent up to the window drops the clipped part: a label 40 high
        // at y 80, in a frame that ends at 100, counts as 20 high.
        for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
            r &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
        return r & window->rect();
    };
    for (const QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
        if (list->isVisibleTo(window) && !skipped(list) && !shown(list).isEmpty())
            lists << shown(list);
    }
    for (const QRect& r : controlRects(window)) {
        // A rectangle equal to a list's is left out, so that the list counts in the weaker group
        // only.
        if (!lists.contains(r))
            obstacles << r;
    }
    for (const platform::Label* l : window->findChildren<platform::Label*>()) {
        if (!l->text().isEmpty() && l->isVisibleTo(window) && !skipped(l) && !shown(l).isEmpty())
            obstacles << shown(l);
    }
}

QRect CNotifyController::placeNotice(const QSize& area, const QSize& notice, const QList<QRect>& obstacles,
                                     const QList<QRect>& lists)
{
    // An area of 400 by 800 and a notice of 120 by 30 give x 140 and a lowest y of 764. A notice
    // wider than the area less both gaps is narrowed to fit.
    const int w = std::min(notice.width(), std::max(0, area.width() - 2 * kGap));
    const int h = std::min(notice.height(), area.height());
    const int x = (area.width() - w) / 2;
    const int lowest = std::max(0, area.height() - h - kGap);
    QList<QRect> grown;
    // Growing the obstacles by the gap lets a plain overlap test keep the distance.
    for (const QRect& r : obstacles)
        grown << r.adjusted(-kGap, -kGap, kGap, kGap);
    QList<QRect> grownLists;
    for (const QRect& r : lists)
        grownLists << r.adjusted(-kGap, -kGap, kGap, kGap);
    // The places worth trying: the bottom, and just above or below each obstacle.
    QList<int> ys{lowest};
    for (const QList<QRect>* rects : {&grown, &grownLists}) {
        // QRect::bottom is the last row inside, so one more is the first free row: an obstacle
        // grown to rows 700 to 751 gives a box 30 high the tops 670 and 752.
        for (const QRect& r : *rects)
            ys << r.top() - h << r.bottom() + 1;
    }
    // From the lowest place upwards, so the first clear one is the lowest; on equal cover the
    // lower place also stays, as the comparison below is strict.
    std::sort(ys.begin(), ys.end(), std::greater<int>());
    QRect best;
    std::pair<qint64, qint64> least(-1, -1);
    for (int y : std::as_const(ys)) {
        if (y < 0 || y > lowest)
            continue;
        const QRect box(x, y, w, h);
        // Pairs compare by their first number first: a place covering 10 pixels of an obstacle
        // loses to one covering none, even if that one covers 5000 of a list.
        const std::pair<qint64, qint64> c(CControlPlaces::coveredArea(box, grown),
                                          CControlPlaces::coveredArea(box, grownLists));
        if (c == std::pair<qint64, qint64>(0, 0))
            return box;
        if (least.first < 0 || c < least) {
            least = c;
            best = box;
        }
    }
    return best.isNull() ? QRect(x, lowest, w, h) : best;
}

void CNotifyController::placeInWindow()
{
    if (!m_Window || !m_Label)
        return;
    const QWidget* win = m_Window->parentWidget();
    const QSize area = win ? win->size() : platform::Device::screenSize();
    const QSizeF text = m_Label->textSize();
    // Adds 14 at each side and 5 above and below, with kHeight as the least height: a text of
    // 100.2 by 17 makes a box of 129 by 27.
    const QSize size(int(std::ceil(text.width())) + 28, std::max(kHeight, int(std::ceil(text.height())) + 10));
    QList<QRect> obstacles;
    QList<QRect> lists;
    QList<const QWidget*> notices{m_Window};
    // The other notice, when it shows, is kept clear too.
    for (const QPointer<CNotifyController>& other : {g_timed, g_always}) {
        // Only a notice in the same window counts, as its geometry is in that window's
        // coordinates.
        if (other && other != this && other->isShowing() && other->m_Window->parentWidget() == win) {
            obstacles << other->m_Window->geometry();
            notices << other->m_Window;
        }
    }
    obstaclesIn(win, notices, obstacles, lists);
    m_Window->setGeometry(placeNotice(area, size, obstacles, lists));
    view()->setGeometry(m_Window->rect());
    changeLabelBackAndTextColor();
}

bool CNotifyController::isShowing() const
{
    return m_Window && !m_Window->isHidden();
}

void CNotifyController::endTimer()
{
    followLayout(false);
    if (m_Window)
        m_Window->hide();
}

void CNotifyController::followLayout(bool on)
{
    // Returns when the state already fits, so repeated notices don't stack up filters.
    if (on == (m_Follower != nullptr) || !qApp)
        return;
    if (on) {
        m_Follower = new LayoutFollower([this](QWidget* w) { layoutChanged(w); }, this);
        qApp->installEventFilter(m_Follower);
    } else {
        delete m_Follower;
        m_Follower = nullptr;
    }
}

void CNotifyController::layoutChanged(QWidget* w)
{
    const QWidget* win = m_Window ? m_Window->parentWidget() : nullptr;
    // Leaves out widgets of other windows, and the box with its contents: placing the box moves
    // it, and that move would ask for another placement without end.
    if (m_PlacePending || !win || w == m_Window || m_Window->isAncestorOf(w) || (w != win && !win->isAncestorOf(w)))
        return;
    // Once for all the changes of this turn.
    m_PlacePending = true;
    platform::MainThread::post(
        [this] {
            m_PlacePending = false;
            // The notice may have been hidden between the post and this call.
            if (isShowing())
                placeInWindow();
        },
        this);
}

void CNotifyController::showViewWindow()
{
    if (!m_Window)
        return;
    if (platform::Window* win = platform::Window::keyWindow()) {
        if (m_Window->parentWidget() != win)
            win->addOverlay(m_Window);
    }
    // Placed at each notice: its text and the screen under it change.
    placeInWindow();
    if (m_Window->isHidden()) {
        m_Window->show();
        m_Window->raise();
    }
    followLayout(true);
}

void CNotifyController::startTimer()
{
    showViewWindow();
    // A second notice cancels the hiding set by the first: with the standard 3 seconds, notices at
    // 0 and 2 seconds hide the box at 5, not at 3.
    platform::MainThread::cancelDelayed(this, QStringLiteral("endTimer"));
    platform::MainThread::after(this, g_showMs, [this] { endTimer(); }, QStringLiteral("endTimer"));
}

void CNotifyController::notify(const QString& text)
{
    CNotifyController* c = getNotifyController();
    // m_Label is null until loadView has run, so the view is asked for before the label is used.
    c->view();
    c->m_Label->setText(text);
    c->changeLabelBackAndTextColor();
    c->startTimer();
}

void CNotifyController::notifyAlways(const QString& text)
{
    CNotifyController* c = getNotifyAlwaysController();
    c->view();
    c->m_Label->setText(text);
    c->changeLabelBackAndTextColor();
    c->showViewWindow();
}

void CNotifyController::hideNotifyAlways()
{
    if (!g_always)
        return;
    // Hides the box but keeps the controller, so hasNotifyAlwaysController still answers true
    // afterwards.
    g_always->followLayout(false);
    if (g_always->m_Window)
        g_always->m_Window->hide();
}

void CNotifyController::changeRotationForNotifyController(CNotifyController* controller)
{
    if (!controller || !controller->isShowing())
        return;
    controller->placeInWindow();
}

void CNotifyController::changeRotationForNotifyController()
{
    changeRotationForNotifyController(g_timed);
    changeRotationForNotifyController(g_always);
}
