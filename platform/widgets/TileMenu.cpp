/*
 * Lays square tiles on a ring over a dimmed child widget of the view and reports taps to a
 * delegate. show() builds the backdrop, asks the delegate for each tile and wires its click to
 * activate(); a press on the backdrop or Escape ends in dismiss(). m_Backdrop and m_Tiles describe
 * just the menu that is up and are cleared together, while a dismissed backdrop may still fade out
 * on its own.
 */
#include "platform/widgets/TileMenu.h"

#include "platform/widgets/Button.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

namespace {

// The dimmed layer under the tiles: a press on it, or Escape, closes.
class TileMenuBackdrop : public QWidget {
public:
    TileMenuBackdrop(QWidget* parent, std::function<void()> close) : QWidget(parent), m_Close(std::move(close))
    {
        setObjectName(QStringLiteral("TileMenu"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 90));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (m_Close)
            m_Close();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && m_Close) {
            m_Close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_Close;
};

} // namespace

TileMenu::TileMenu(TileMenuDelegate* delegate, QObject* parent) : QObject(parent), m_Delegate(delegate) {}

TileMenu::~TileMenu()
{
    // The tiles go with it as its children; the QPointer is already null if the view deleted the
    // backdrop first.
    delete m_Backdrop.data();
}

bool TileMenu::isShowing() const
{
    return m_Backdrop && m_Backdrop->isVisible();
}

QList<QRect> TileMenu::tileFrames(int count, const QPointF& centre, const QSize& view)
{
    QList<QRect> frames;
    if (count <= 0)
        return frames;
    const double pi = std::acos(-1.0);
    // Each tile gets 76 pixels of the circumference: 8 tiles give 608 / 2pi, about 97. Up to 6
    // tiles the lower bound of 76 applies (6 would give about 73), and a single tile sits on the
    // centre itself.
    const double radius = count == 1 ? 0 : std::max<double>(kTileSide + kGap, count * (kTileSide + kGap) / (2 * pi));
    const double reach = radius + kTileSide / 2.0;
    // The ring stays inside the view where the view is large enough.
    auto keep = [reach](double v, double size) {
        // Without this case std::clamp would get a low bound above the high one, which is
        // undefined. With one tile reach is 32, so a centre at 10 in a view 400 wide moves to 32.
        if (size < 2 * reach)
            return size / 2;
        return std::clamp(v, reach, size - reach);
    };
    const QPointF c(keep(centre.x(), view.width()), keep(centre.y(), view.height()));
    for (int i = 0; i < count; ++i) {
        // Starts at the top and goes clockwise, since y grows downwards: 4 tiles land at top,
        // right, bottom and left.
        const double angle = -pi / 2 + 2 * pi * i / count;
        const QPointF at(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        frames << QRect(int(std::lround(at.x() - kTileSide / 2.0)), int(std::lround(at.y() - kTileSide / 2.0)),
                        kTileSide, kTileSide);
    }
    return frames;
}

void TileMenu::show(QWidget* view, const QPointF& centre)
{
    // A menu still up is replaced without tileMenuDidDismiss; that call comes from dismiss()
    // alone.
    removeBackdrop();
    if (!view || !m_Delegate)
        return;
    auto* backdrop = new TileMenuBackdrop(view, [this] { dismiss(true); });
    backdrop->setGeometry(view->rect());
    m_Backdrop = backdrop;
    const int count = m_Delegate->numberOfTilesInMenu(this);
    const QList<QRect> frames = tileFrames(count, centre, view->size());
    for (int i = 0; i < count; ++i) {
        auto* tile = new Button(backdrop);
        tile->setObjectName(QStringLiteral("tile%1").arg(i));
        tile->setGeometry(frames[i]);
        tile->setCornerRadius(10);
        tile->setBackgroundImage(m_Delegate->backgroundImageForTile(this, i));
        tile->setImage(m_Delegate->imageForTile(this, i));
        tile->setTitle(m_Delegate->labelForTile(this, i));
        const QString description = m_Delegate->descriptionForTile(this, i);
        if (!description.isEmpty())
            tile->setToolTip(description);
        tile->setEnabled(m_Delegate->isTileEnabled(this, i));
        tile->setShowsTouchWhenHighlighted(true);
        connect(tile, &QAbstractButton::clicked, this, [this, i] { activate(i); });
        m_Tiles << tile;
    }
    backdrop->show();
    backdrop->raise();
    backdrop->setFocus();
}

void TileMenu::activate(int index)
{
    // The delegate may dismiss or reopen the menu from here.
    QPointer<TileMenu> alive(this);
    if (m_Delegate)
        m_Delegate->tileMenuDidActivateTile(this, index);
    // The delegate may have deleted the menu, so alive has to be tested before any member is read.
    if (alive && m_DismissAfterActivate && isShowing())
        dismiss(true);
}

void TileMenu::dismiss(bool animated)
{
    if (!m_Backdrop)
        return;
    QWidget* backdrop = m_Backdrop;
    // Cleared before the delegate hears of it, so a second dismiss() returns early and the
    // delegate can call show() from its callback.
    m_Backdrop = nullptr;
    m_Tiles.clear();
    if (animated && backdrop->isVisible()) {
        backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* fade = new QGraphicsOpacityEffect(backdrop);
        backdrop->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", backdrop);
        animation->setDuration(150);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QPropertyAnimation::finished, backdrop, &QObject::deleteLater);
        animation->start();
    } else {
        backdrop->hide();
        // Deletion is deferred because the call can come from the backdrop's own event handler or
        // a tile's click.
        backdrop->deleteLater();
    }
    if (m_Delegate)
        m_Delegate->tileMenuDidDismiss(this);
}

void TileMenu::removeBackdrop()
{
    if (m_Backdrop) {
        m_Backdrop->hide();
        m_Backdrop->deleteLater();
    }
    m_Backdrop = nullptr;
    m_Tiles.clear();
}

} // namespace platform
