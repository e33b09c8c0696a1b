#include "appearance/HSCButton.h"

#include "appearance/CControlPlaces.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/Device.h"
#include "platform/widgets/EndRoom.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/ViewController.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {
// The one instance. A view that is destroyed with the button in it takes
// the button along; the next call makes a new one at the saved place.
QPointer<HSCButton>& instance()
{
    static QPointer<HSCButton> button;
    return button;
}

HSCButton::TapHandler& tapHandler()
{
    static HSCButton::TapHandler handler;
    return handler;
}

// What the button is called (it shows no word).
QString buttonName()
{
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("quickActions"));
}

QPointF difference(const QPointF& l, const QPointF& b)
{
    return QPointF(float(l.x()) - float(b.x()), float(l.y()) - float(b.y()));
}
} // namespace

void HSCButton::setTapHandler(TapHandler handler)
{
    tapHandler() = std::move(handler);
}

HSCButton* HSCButton::getHscButton(QWidget* view, platform::ViewController* andViewController)
{
    HSCButton* b = instance();
    if (!b) {
        CGlobals* g = CGlobals::getGlobals();
        b = new HSCButton(QRect(g->getPointX(), g->getPointY(), kSide, kSide));
        // Never placed by the user: it rests near the lower right corner of
        // each view, clear of its controls, until it is moved.
        b->m_Resting = b->pos() == QPoint(kUnplacedX, kUnplacedY);
        b->setDragEnable(true);
        instance() = b;
    }
    b->m_Controller = andViewController;
    b->setToolTip(buttonName());
    if (view) {
        b->setSuperView(view);
        b->show();
        b->raise();
    } else if (b->parentWidget()) {
        b->raise();
    }
    b->checkPoint(false);
    return b;
}

HSCButton* HSCButton::getHscButtonOnly()
{
    return instance();
}

void HSCButton::clearHscButton()
{
    if (HSCButton* b = instance()) {
        b->clearAndAddSuperViewGesture();
        b->m_Pressed = false;
        b->followLayout(false);
        b->setSuperView(nullptr);
    }
}

void HSCButton::changeHscButtonFrame()
{
    HSCButton* b = instance();
    if (!b)
        return;
    const QSize screen = b->m_View ? b->m_View->size() : platform::Device::screenSize();
    const bool resting = b->m_Resting && (!b->m_RestPlaced || b->pos() == b->m_RestPos);
    if (!resting && (b->x() > screen.width() - kSide + kWobble || b->y() > screen.height() - kSide + kWobble))
        b->move(b->y(), b->x());
    b->checkPoint(false);
}

void HSCButton::changeHscButtonColor()
{
    if (HSCButton* b = instance())
        b->setBackgroundColor(CSkinManager::getSkinManager()->floatingControlColor());
}

HSCButton::HSCButton(const QRect& frame, QWidget* parent) : platform::Button(parent)
{
    setObjectName(QStringLiteral("HSCButton"));
    setGeometry(frame);
    setBackgroundColor(CSkinManager::getSkinManager()->floatingControlColor());
    setCornerRadius(kSide / 2.0);
    setHighlighted(true);
    setToolTip(buttonName());
    connect(this, &QAbstractButton::clicked, this, &HSCButton::touchUpDo);
}

bool HSCButton::event(QEvent* event)
{
    // The name in the language of the moment.
    if (event->type() == QEvent::ToolTip)
        setToolTip(buttonName());
    return platform::Button::event(event);
}

platform::ViewController* HSCButton::viewController() const
{
    return qobject_cast<platform::ViewController*>(m_Controller.data());
}

void HSCButton::setSuperView(QWidget* view)
{
    if (m_View)
        m_View->removeEventFilter(this);
    m_View = view;
    setParent(view);
    if (view)
        view->installEventFilter(this);
    else
        keepEndsClear();
}

void HSCButton::keepEndsClear()
{
    QList<QPointer<QAbstractScrollArea>> given;
    if (m_View && parentWidget() == m_View && !isHidden()) {
        const QRect me = geometry();
        for (QAbstractScrollArea* area : m_View->findChildren<QAbstractScrollArea*>()) {
            auto* room = dynamic_cast<platform::EndRoom*>(area);
            if (!room || !area->isVisibleTo(m_View))
                continue;
            const QWidget* port = area->viewport();
            const QRect r(port->mapTo(m_View, QPoint(0, 0)), port->size());
            // What its folders leave of it on the screen.
            QRect shown = r;
            for (const QWidget* a = port->parentWidget(); a && a != m_View; a = a->parentWidget())
                shown &= QRect(a->mapTo(m_View, QPoint(0, 0)), a->size());
            if (!shown.intersects(me))
                continue;
            room->setEndRoom(qBound(0, r.bottom() + 1 - me.top() + kRestMargin, r.height()));
            given << area;
        }
    }
    for (const QPointer<QAbstractScrollArea>& area : std::as_const(m_RoomGiven)) {
        if (area && !given.contains(area))
            dynamic_cast<platform::EndRoom*>(area.data())->setEndRoom(0);
    }
    m_RoomGiven = given;
}

void HSCButton::leaveBandUnder(QWidget* list, bool shownOnPage)
{
    if (!list || !shownOnPage || !CGlobals::getGlobals()->getIsNeedTopButton())
        return;
    const int band = kSide + 2 * kRestMargin;
    const QRect r = list->geometry();
    list->setGeometry(r.x(), r.y(), r.width(), std::max(0, r.height() - band));
}

void HSCButton::touchUpDo()
{
    if (tapHandler())
        tapHandler()(m_View, QRectF(geometry()).center(), viewController());
}

void HSCButton::copyAndRemoveSuperViewGesture()
{
    // Also those of the views around the screen (the panes that slide).
    m_Gestures.suspend(m_View, true);
}

void HSCButton::clearAndAddSuperViewGesture()
{
    m_Gestures.restore();
}

void HSCButton::changeCenter(const QPointF& delta)
{
    move(pos() + delta.toPoint());
}

QPoint HSCButton::restPlace() const
{
    if (!m_View)
        return pos();
    const QSize area = m_View->size();
    const QPoint corner(area.width() - width() - kRestMargin, area.height() - height() - kRestMargin);
    QList<QRect> controls = CControlPlaces::controlRects(m_View, CControlPlaces::Lists::RowControls, this)
        + CControlPlaces::markedControlsOver(m_View);
    // A control over most of the view is a surface tapped anywhere (a
    // player's cover): lying on a part of it hides nothing.
    const qint64 half = qint64(area.width()) * area.height() / 2;
    controls.removeIf([half](const QRect& r) { return qint64(r.width()) * r.height() > half; });
    return CControlPlaces::freePlace(area, size(), controls, corner, kRestMargin).topLeft();
}

void HSCButton::checkPoint(bool save)
{
    if (!m_View)
        return;
    const QRect bounds = m_View->rect();
    if (m_Resting && !save && (!m_RestPlaced || pos() == m_RestPos)) {
        m_RestPos = restPlace();
        m_RestPlaced = true;
        move(m_RestPos);
    } else {
        m_Resting = false;
    }
    followLayout(m_Resting);
    int x = qMax(0, this->x());
    if (x + width() > bounds.width())
        x = bounds.width() - width();
    int y = qMax(0, this->y());
    if (y + height() > bounds.height())
        y = bounds.height() - height();
    move(x, y);
    if (m_Resting)
        m_RestPos = pos();
    keepEndsClear();
    if (save)
        CGlobals::getGlobals()->setPointX(x, y);
}

void HSCButton::followLayout(bool on)
{
    if (on == m_FollowsLayout || !qApp)
        return;
    m_FollowsLayout = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void HSCButton::layoutChanged(QWidget* changed)
{
    if (m_PlacePending || !m_View || changed == this || isAncestorOf(changed))
        return;
    if (changed != m_View && !m_View->isAncestorOf(changed) && !CControlPlaces::isMarkedControl(changed))
        return;
    // Once for all the changes of this turn.
    m_PlacePending = true;
    QTimer::singleShot(0, this, [this] {
        m_PlacePending = false;
        // The tiles of the menu it opened come around it: it stays where
        // the menu was opened.
        const QWidget* menu =
            m_View ? m_View->findChild<QWidget*>(QStringLiteral("TileMenu"), Qt::FindDirectChildrenOnly) : nullptr;
        if (m_Resting && !m_Pressed && !(menu && menu->isVisible()))
            checkPoint(false);
    });
}

void HSCButton::mousePressEvent(QMouseEvent* event)
{
    if (!m_DragEnable || event->button() != Qt::LeftButton) {
        platform::Button::mousePressEvent(event);
        return;
    }
    copyAndRemoveSuperViewGesture();
    m_BeginPoint = event->position();
    m_IsMove = false;
    m_Pressed = true;
    event->accept();
}

void HSCButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_DragEnable || !m_Pressed) {
        platform::Button::mouseMoveEvent(event);
        return;
    }
    const QPointF d = difference(event->position(), m_BeginPoint);
    if (qAbs(d.x()) < kWobble && qAbs(d.y()) < kWobble)
        return;
    changeCenter(d);
    m_IsMove = true;
}

void HSCButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_DragEnable || !m_Pressed) {
        platform::Button::mouseReleaseEvent(event);
        return;
    }
    m_Pressed = false;
    clearAndAddSuperViewGesture();
    const bool cancelled = platform::GestureRecognizer::isCancelledTouch(event);
    if (m_IsMove) {
        if (!cancelled)
            changeCenter(difference(event->position(), m_BeginPoint));
        checkPoint(true);
    } else if (!cancelled && rect().contains(event->position().toPoint())) {
        // A tap: the button's own action.
        click();
    }
}

bool HSCButton::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    // A view that changed size keeps the button inside; after the turn of
    // the screen (handled first, in the same resize) has had its say.
    if (watched == m_View && t == QEvent::Resize) {
        if (!m_FitPending) {
            m_FitPending = true;
            QTimer::singleShot(0, this, [this] {
                m_FitPending = false;
                checkPoint(false);
            });
        }
    }
    // Resting, it keeps clear of the controls as they come, go and move.
    // The type first: other events may come from objects not yet or no longer whole.
    else if (m_FollowsLayout && (t == QEvent::Move || t == QEvent::Resize || t == QEvent::Show || t == QEvent::Hide)
             && watched->isWidgetType())
        layoutChanged(static_cast<QWidget*>(watched));
    return platform::Button::eventFilter(watched, event);
}

void HSCButton::paintEvent(QPaintEvent* event)
{
    platform::Button::paintEvent(event);
    const QColor back = backgroundColor().isValid() ? backgroundColor() : palette().color(QPalette::Button);
    const QColor mark = CSkinManager::markOn(back);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const qreal r = qMin(width(), height()) / 2.0;
    p.setPen(QPen(mark, qMax(2.0, r / 10)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.6, r * 0.6);
    // An edge in the mark's colour: over what its fill does not stand out
    // from (a white web page under a light fill), the edge does.
    p.setPen(QPen(mark, 2.5));
    p.drawEllipse(c, r - 1.5, r - 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(c, r * 0.3, r * 0.3);
}
