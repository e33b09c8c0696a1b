/*
 * Builds an alert card, slides it tilted into the top view over a dimming widget and lets it fall
 * out at the bottom. The buttons, the close mark, a tap on the dimmed area and the countdown all
 * lead to dismissAlert, which works once: it stops the timer, takes the views away and then runs
 * dismissBlock. While the card moves it is hidden and a Stage paints its picture. A card that has
 * been shown deletes itself after leaving, so a plain pointer to it must not be used after that.
 */
#include "appearance/DXAlertView.h"

#include "appearance/CImageManager.h"
#include "appearance/ImageOps.h"
#include "foundation/ui/CFunction.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// Both tilts are in radians: about -0.159 (9 degrees) on the way in and 0.212 (12 degrees) on the
// way out.
constexpr double kEntranceTilt = -1.0 / (2 * M_PI);
constexpr double kExitTilt = 2.0 / (3 * M_PI);
constexpr double kSeconds = 0.35;

class QtTicker : public DXAlertView::Ticker {
public:
    void start(int ms, std::function<void()> tick) override
    {
        m_Timer.setInterval(ms);
        // Earlier connections are dropped, or a second start would run the old tick beside the new
        // one.
        QObject::disconnect(&m_Timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_Timer, &QTimer::timeout, &m_Timer, std::move(tick));
        m_Timer.start();
    }
    void stop() override { m_Timer.stop(); }

private:
    QTimer m_Timer;
};

// Empty until a test installs a factory; startTimer then makes a QtTicker instead.
DXAlertView::TickerFactory& tickerFactory()
{
    static DXAlertView::TickerFactory factory;
    return factory;
}

// The dimming view: black at 0.6 over the screen; it takes the screen's touches.
class DimView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 153));
    }
};

QFont boldSystemFont(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

platform::Button* makeButton(QWidget* parent, const QString& title, const QColor& color)
{
    auto* b = new platform::Button(parent);
    b->setTitle(title);
    b->setTitleColor(Qt::white);
    b->setFont(boldSystemFont(14));
    b->setBackgroundImage(ImageOps::imageWithColor(color));
    b->setCornerRadius(3);
    return b;
}

} // namespace

// Paints the card's picture turned about its centre while it moves: a
// widget cannot be rotated, so the card hides and this stage stands in.
class DXAlertView::Stage : public QWidget {
public:
    Stage(QWidget* host, const QPixmap& card) : QWidget(host), m_Card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The stage covers the whole host, so the card can be painted anywhere on it, including
        // corners that turn out of the card's frame.
        setGeometry(host->rect());
    }
    void place(const QRectF& frame, double radians)
    {
        m_Frame = frame;
        m_Angle = radians;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // With the origin moved to the frame's centre first, rotate turns the picture about its
        // middle and not about the host's corner.
        p.translate(m_Frame.center());
        p.rotate(qRadiansToDegrees(m_Angle));
        p.drawPixmap(QRectF(-m_Frame.width() / 2, -m_Frame.height() / 2, m_Frame.width(), m_Frame.height()), m_Card,
                     QRectF(m_Card.rect()));
    }

private:
    QPixmap m_Card;
    QRectF m_Frame;
    double m_Angle = 0;
};

void DXAlertView::setTickerFactoryForTesting(TickerFactory factory)
{
    tickerFactory() = std::move(factory);
}

DXAlertView::DXAlertView(QWidget* parent) : QWidget(parent)
{
    // An explicit hide keeps Qt from showing the card along with its parent; the entrance shows
    // it.
    QWidget::setVisible(false);
}

DXAlertView::DXAlertView(const QString& title, const QString& contentText, const QString& leftButtonTitle,
                         const QString& rightButtonTitle)
    : DXAlertView(title, contentText, leftButtonTitle, rightButtonTitle, true, 0)
{
}

DXAlertView::DXAlertView(const QString& title, const QString& contentText, const QString& leftButtonTitle,
                         const QString& rightButtonTitle, bool isAnimation, int waitTime)
    : DXAlertView()
{
    m_IsAnimation = isAnimation;
    m_WaitTime = waitTime;
    doInitWithTitle(title, contentText, leftButtonTitle, rightButtonTitle);
}

DXAlertView::~DXAlertView()
{
    closeTimer();
    // The dimming view and the stage are children of the host and not of the card, so they would
    // stay on screen if the card were deleted while showing.
    delete m_BackImageView.data();
    delete m_Stage.data();
}

void DXAlertView::doInitWithTitle(const QString& title, const QString& contentText, const QString& leftButtonTitle,
                                  const QString& rightButtonTitle)
{
    m_AlertTitleLabel = new platform::Label(this);
    m_AlertTitleLabel->setGeometry(27, 15, 226, 25);
    m_AlertTitleLabel->setFont(boldSystemFont(20));
    m_AlertTitleLabel->setTextColor(QColor(56, 64, 71));
    m_AlertTitleLabel->setAlignment(Qt::AlignCenter);
    m_AlertTitleLabel->setText(title);

    QFont contentFont;
    contentFont.setPixelSize(15);
    // Measures the text wrapped at the label's width of 264; the label is given at most 360 of
    // that height.
    const int textHeight = QFontMetrics(contentFont)
                               .boundingRect(QRect(0, 0, 264, 360), Qt::TextWordWrap | Qt::AlignLeft, contentText)
                               .height();
    m_AlertContentLabel = new platform::Label(this);
    m_AlertContentLabel->setGeometry(8, 55, 264, qMin(360, textHeight));
    m_AlertContentLabel->setFont(contentFont);
    m_AlertContentLabel->setTextColor(QColor(127, 127, 127));
    m_AlertContentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_AlertContentLabel->setNumberOfLines(0);
    m_AlertContentLabel->setText(contentText);

    // QRect::bottom() is one less than top plus height, hence the + 1: a text 54 high starting at
    // 55 has bottom 108, so the buttons start at 129.
    const int y = m_AlertContentLabel->geometry().bottom() + 1 + 20;
    // Both branches make the right button, because the countdown text and the card's height depend
    // on it.
    if (!leftButtonTitle.isEmpty()) {
        m_LeftBtn = makeButton(this, leftButtonTitle, QColor(227, 100, 83));
        m_LeftBtn->setGeometry(28, y, 107, 40);
        m_RightBtn = makeButton(this, rightButtonTitle, QColor(87, 135, 173));
        m_RightBtn->setGeometry(145, y, 107, 40);
        connect(m_LeftBtn, &QAbstractButton::clicked, this, [this] { leftBtnClicked(); });
    } else {
        m_RightBtn = makeButton(this, rightButtonTitle, QColor(87, 135, 173));
        m_RightBtn->setGeometry(60, y, 160, 40);
    }
    connect(m_RightBtn, &QAbstractButton::clicked, this, [this] { rightBtnClicked(); });
    // The bare title is kept because each tick rewrites the button as title plus remaining
    // seconds.
    m_RightButtonTitle = rightButtonTitle;

    m_CloseBtn = new platform::Button(this);
    m_CloseBtn->setGeometry(253, -5, 32, 32);
    m_CloseBtn->setBackgroundColor(Qt::transparent);
    m_CloseBtn->setImage(CImageManager::getOrCreatePubImage(QStringLiteral("btn_close_normal.png"), true));
    m_CloseBtn->setImage(CImageManager::getOrCreatePubImage(QStringLiteral("btn_close_selected.png"), true),
                         platform::Button::Highlighted);
    connect(m_CloseBtn, &QAbstractButton::clicked, this, [this] { dismissAlert(); });

    // Buttons starting at 129 end at 169, which gives a height of 179. Centring and both slides
    // use this value.
    m_MaxHeight = m_RightBtn->geometry().bottom() + 1 + 10;
    resize(kWidth, m_MaxHeight);
}

bool DXAlertView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget()) {
        QWidget* host = parentWidget();
        if (m_BackImageView)
            m_BackImageView->setGeometry(host->rect());
        // The card is hidden while a stage stands in for it, so a resize in mid-slide adjusts only
        // the dimming view here.
        if (isVisible())
            move((host->width() - kWidth) / 2, (host->height() - m_MaxHeight) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void DXAlertView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(card, Qt::white);
}

void DXAlertView::startTimer()
{
    // A second call keeps the running countdown and does not start another beside it.
    if (m_Timer)
        return;
    m_Timer = tickerFactory() ? tickerFactory()() : std::make_unique<QtTicker>();
    // A tick that was already on its way when the card went is dropped.
    QPointer<DXAlertView> card(this);
    m_Timer->start(1000, [card] {
        if (card && card->m_Timer && !card->m_Dismissed)
            card->onTimer();
    });
}

void DXAlertView::closeTimer()
{
    // dismissAlert and the destructor both call this, so a timer that is already gone must be
    // accepted.
    if (!m_Timer)
        return;
    m_Timer->stop();
    m_Timer.reset();
}

void DXAlertView::onTimer()
{
    // The count drops before it is shown: a wait of 3 reads 2, 1 and 0 on successive ticks, and
    // the third one also dismisses the card.
    --m_WaitTime;
    if (m_RightBtn)
        m_RightBtn->setTitle(QStringLiteral("%1 %2").arg(m_RightButtonTitle).arg(m_WaitTime));
    if (m_WaitTime <= 0)
        dismissAlert();
}

QWidget* DXAlertView::appRootView()
{
    platform::ViewController* top = CFunction::getNeedUseViewController();
    return top ? top->view() : nullptr;
}

void DXAlertView::show()
{
    QWidget* host = appRootView();
    if (!host) {
        // Nowhere to show it: the card goes as if dismissed unseen.
        deleteLater();
        return;
    }
    const int w = host->width();
    // Puts the card wholly above the host: a height of 179 gives a top of -209, so the lower edge
    // is 30 above the screen, which leaves room for a corner lowered by the tilt.
    setGeometry((w - kWidth) / 2, -m_MaxHeight - 30, kWidth, m_MaxHeight);
    entrance(host);
    if (m_WaitTime > 0)
        startTimer();
}

void DXAlertView::entrance(QWidget* host)
{
    // A dimming view that is still there is used again, so showing twice does not darken the
    // screen twice.
    if (!m_BackImageView) {
        auto* dim = new DimView(host);
        dim->setGeometry(host->rect());
        dim->setObjectName(QStringLiteral("DXAlertDim"));
        auto* tap = new platform::TapGestureRecognizer([this](platform::GestureRecognizer* g) {
            if (g->state() == platform::GestureRecognizer::State::Ended)
                tapGestureClick();
        }, dim);
        tap->addToView(dim);
        dim->show();
        m_BackImageView = dim;
    }
    // Qt hides a widget when its parent changes, so both paths below must show the card again. The
    // parent also has to be set before animateTilted, which takes its host from it.
    setParent(host);
    // The dimming view and the card follow the screen when it resizes.
    host->installEventFilter(this);
    const QRect centred((host->width() - kWidth) / 2, (host->height() - m_MaxHeight) / 2, kWidth, m_MaxHeight);
    raise();
    if (!m_IsAnimation) {
        setGeometry(centred);
        QWidget::setVisible(true);
        return;
    }
    animateTilted(geometry(), centred, kEntranceTilt, 0, true, [this, centred] {
        setGeometry(centred);
        QWidget::setVisible(true);
        raise();
    });
}

// Runs both the entrance and the exit. It replaces any stage still in use, pictures the hidden
// card and moves that picture in a straight line while the angle changes in step; done runs at the
// end.
void DXAlertView::animateTilted(const QRect& from, const QRect& to, double fromAngle, double toAngle, bool easeIn,
                                std::function<void()> done)
{
    QWidget* host = parentWidget();
    // A slide still under way loses its stage here, so the caller has to test m_Stage for a
    // running slide before this call.
    delete m_Stage.data();
    QWidget::setVisible(false);
    auto* stage = new Stage(host, grab());
    m_Stage = stage;
    stage->show();
    stage->raise();
    m_Rotation = fromAngle;
    m_MovingFrame = from;
    stage->place(from, fromAngle);
    QPointer<DXAlertView> card(this);
    platform::Animation::animate(
        stage, kSeconds,
        [stage, card, from, to, fromAngle, toAngle](qreal t) {
            const QRectF r(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t, from.width(),
                           from.height());
            // Halfway through the entrance (t = 0.5) the angle is -0.159 + 0.159 * 0.5, about
            // -0.08.
            const double angle = fromAngle + (toAngle - fromAngle) * t;
            if (card) {
                // Position and angle are recorded at each step so that a dismissal in mid-slide
                // can carry on from them.
                card->m_Rotation = angle;
                card->m_MovingFrame = r.toRect();
            }
            stage->place(r, angle);
        },
        [stage, done = std::move(done)](bool) {
            // The stage is deleted later and not at once, because this callback belongs to the
            // animation running on it.
            stage->deleteLater();
            done();
        },
        easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
}

void DXAlertView::tapGestureClick()
{
    dismissAlert();
}

void DXAlertView::leftBtnClicked()
{
    leaveByButton(true, leftBlock);
}

void DXAlertView::rightBtnClicked()
{
    leaveByButton(false, rightBlock);
}

void DXAlertView::leaveByButton(bool left, Block block)
{
    // The block is a copy: the owner may drop the card in the dismiss block.
    m_LeftLeave = left;
    // m_LeftLeave has to be set before this call, which picks the direction of the exit tilt from
    // it. The order also means that dismissBlock runs before the button's own block.
    dismissAlert();
    if (block)
        block();
}

void DXAlertView::dismissAlert()
{
    // Several ways of closing can meet, such as a click during the exit slide; only the first gets
    // past this point.
    if (m_Dismissed)
        return;
    // Set before any block runs, so a dismissAlert called from inside dismissBlock returns at
    // once.
    m_Dismissed = true;
    // The blocks are copied first: the owner may drop the card in one.
    const Block block = dismissBlock;
    closeTimer();
    removeFromSuperview();
    if (block)
        block();
}

void DXAlertView::removeFromSuperview()
{
    // Later: a tap on the dimming view may be what is closing the card.
    if (QWidget* dim = m_BackImageView.data()) {
        dim->hide();
        dim->deleteLater();
        // Cleared by hand: deleteLater leaves the pointer valid for now, and the destructor would
        // otherwise delete the view immediately.
        m_BackImageView = nullptr;
    }
    QWidget* host = parentWidget();
    // Without a parent there is nothing to slide out of, and the card is not scheduled for
    // deletion here.
    if (!host)
        return;
    host->removeEventFilter(this);
    if (!m_IsAnimation) {
        QWidget::setVisible(false);
        deleteLater();
        return;
    }
    // The frame's top lies on the host's lower edge, so the card ends below the visible area.
    const QRect below((host->width() - kWidth) / 2, host->height(), kWidth, m_MaxHeight);
    // Closed while still dropping in: it falls from where it is now.
    const bool moving = bool(m_Stage);
    // Leaving by the left button turns the card anticlockwise to about -12 degrees; otherwise it
    // turns clockwise to 12. A card at rest starts from its own geometry and angle 0.
    animateTilted(moving ? m_MovingFrame : geometry(), below, moving ? m_Rotation : 0,
                  m_LeftLeave ? -kExitTilt : kExitTilt, false, [this] { deleteLater(); });
}
