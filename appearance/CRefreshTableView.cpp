/*
 * Runs pull-to-refresh as a small state machine: 1 is normal, 0 is pulled past the threshold and 2
 * is loading. Scroll events during a drag switch between 1 and 0, releasing past the threshold
 * tells the delegate to load and enters 2, and the owner's finished call returns to 1. Subclasses
 * decide where the threshold lies, which inset keeps the view open and what the texts say. They
 * must call buildContent before the first setState, which uses the labels, arrow and spinner
 * without checking them.
 */
#include "appearance/CRefreshTableView.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Animation.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/TableView.h"
#include "platform/core/UserDefaults.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

// The arrow: the template image in the skin's text colour, fitted into the
// frame and turned about its centre.
class CRefreshTableView::Arrow : public QWidget {
public:
    explicit Arrow(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through to the widget below, so a drag may begin on the arrow.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_Image = CImageManager::getOrCreatePubImage(QStringLiteral("blueArrow.png"), true);
    }
    double turn() const { return m_Turn; }
    void setTurn(double radians)
    {
        // A turn still running would overwrite the new angle at its next step, so it is deleted
        // first. The QPointer makes this harmless when there is none.
        delete m_Running.data();
        m_Turn = radians;
        update();
    }
    void animateTurn(double to)
    {
        // The turn starts from the angle shown now, even in the middle of an earlier turn, so
        // reversing a pull does not make the arrow jump. Going from pi to 0, it stands at pi / 2
        // halfway through.
        const double from = m_Turn;
        delete m_Running.data();
        m_Running = platform::Animation::animate(
            this, 0.18, [this, from, to](qreal t) { m_Turn = from + (to - from) * t, update(); }, {},
            QEasingCurve::Linear);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_Image.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaled to the largest size that fits without distortion: a 20 by 40 image in a 30 by 55
        // frame is limited by the height and becomes 27.5 by 55.
        const QSizeF img = platform::ImageRendering::pointSize(m_Image).scaled(size(), Qt::KeepAspectRatio);
        // The origin moves to the centre before the rotation, and the image is drawn around it;
        // otherwise the arrow would swing about its corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(qRadiansToDegrees(m_Turn));
        platform::ImageRendering::draw(p, QRectF(QPointF(-img.width() / 2, -img.height() / 2), img),
                                       platform::ImageRendering::withMode(m_Image, platform::ImageRendering::Mode::Template),
                                       CSkinManager::getSkinManager()->textColor());
    }

private:
    QImage m_Image;
    double m_Turn = 0;
    QPointer<QVariantAnimation> m_Running;
};

// The spinner: twelve spokes that turn while it animates; hidden when stopped.
class CRefreshTableView::Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Twelve steps of 80 ms make one round in just under a second.
        m_Timer.setInterval(80);
        QObject::connect(&m_Timer, &QTimer::timeout, this, [this] {
            m_Step = (m_Step + 1) % 12;
            update();
        });
        hide();
    }
    bool isAnimating() const { return m_Timer.isActive(); }
    void startAnimating()
    {
        m_Timer.start();
        show();
    }
    void stopAnimating()
    {
        m_Timer.stop();
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        const qreal r = qMin(width(), height()) / 2.0;
        QColor c = CSkinManager::getSkinManager()->textColor();
        for (int i = 0; i < 12; ++i) {
            // The spoke at m_Step is the faintest at 0.2 and opacity grows clockwise up to the
            // spoke before it, which is fully opaque: at step 3, spoke 3 has 0.2 and spoke 2 has
            // 1. Adding 12 keeps the remainder from going negative.
            c.setAlphaF(0.2 + 0.8 * ((i + 12 - m_Step) % 12) / 11.0);
            p.setPen(QPen(c, r / 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
            p.rotate(30);
        }
    }

private:
    QTimer m_Timer;
    int m_Step = 0;
};

CRefreshTableView::CRefreshTableView(QWidget* parent, double normalArrowTurn)
    : QWidget(parent), m_NormalTurn(normalArrowTurn)
{
}

// To be called once, from the subclass's setup: it creates the children, owned by this view, and a
// second call would add another set.
void CRefreshTableView::buildContent(const QRect& status, const QRect& lastUpdate, const QRect& arrow,
                                     const QRect& spinner)
{
    auto label = [this](const QRect& frame) {
        auto* l = new platform::Label(this);
        l->setGeometry(frame);
        CSkinManager::changeNormalLabelText(l);
        l->setBackgroundColor(Qt::transparent);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    m_LastUpdatedlabel = label(lastUpdate);
    m_StatusLabel = label(status);
    m_ArrowImage = new Arrow(this);
    m_ArrowImage->setGeometry(arrow);
    m_ArrowImage->setTurn(m_NormalTurn);
    m_ActivityView = new Spinner(this);
    m_ActivityView->setGeometry(spinner);
}

void CRefreshTableView::layoutContent(const QRect& status, const QRect& lastUpdate, const QRect& arrow,
                                      const QRect& spinner)
{
    // A resize can arrive before buildContent has run; there is nothing to place then.
    if (!m_StatusLabel)
        return;
    m_StatusLabel->setGeometry(status);
    m_LastUpdatedlabel->setGeometry(lastUpdate);
    m_ArrowImage->setGeometry(arrow);
    m_ActivityView->setGeometry(spinner);
}

QRect CRefreshTableView::arrowFrame() const
{
    return m_ArrowImage ? m_ArrowImage->geometry() : QRect();
}

double CRefreshTableView::arrowRotation() const
{
    return m_ArrowImage ? m_ArrowImage->turn() : 0;
}

bool CRefreshTableView::arrowHidden() const
{
    return !m_ArrowImage || m_ArrowImage->isHidden();
}

bool CRefreshTableView::spinnerAnimating() const
{
    return m_ActivityView && m_ActivityView->isAnimating();
}

// The delegate sees the state as given, and its text wins even when empty. The fallback clamps the
// state to the three keys, so -1 reads as 0 and 5 as 2.
QString CRefreshTableView::delegateStateText(int state) const
{
    if (CRefreshTableHeaderDelegate* d = m_DelegateRef.get()) {
        if (std::optional<QString> text = d->stateLabelText(state))
            return *text;
    }
    static const char* const keys[] = {"loosentoupdate", "pulldowntoupdate", "loading"};
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(keys[qBound(0, state, 2)]));
}

// Without a delegate nothing counts as loading.
bool CRefreshTableView::loading()
{
    CRefreshTableHeaderDelegate* d = m_DelegateRef.get();
    return d && d->egoRefreshTableHeaderDataSourceIsLoading(this);
}

// No delegate or no date clears the line and leaves the stored one untouched.
void CRefreshTableView::refreshLastUpdatedDate()
{
    CRefreshTableHeaderDelegate* d = m_DelegateRef.get();
    const std::optional<QDateTime> date = d ? d->egoRefreshTableHeaderDataSourceLastUpdated(this) : std::nullopt;
    if (!date) {
        m_LastUpdatedlabel->setText(QString());
        return;
    }
    // Both values go in with one arg call, so a percent sign in the prefix is not taken for a
    // placeholder. The time has minute precision, so two updates within a minute give the same
    // line.
    const QString line = QStringLiteral("%1 %2").arg(lastUpdatePrefix(), date->toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    m_LastUpdatedlabel->setText(line);
    // Each list made shows the line: the settings file is written (and
    // flushed to the disk, on this thread) only when the line is new.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString key = QString::fromLatin1(kLastRefreshKey);
    if (defaults.value(key).toString() == line)
        return;
    defaults.setValue(key, line);
    defaults.synchronize();
}

void CRefreshTableView::setState(int state)
{
    // Always half a turn away from the normal angle: the footer goes from 0 to pi, the header from
    // pi to 0.
    const double pulledTurn = m_NormalTurn == 0 ? M_PI : 0;
    switch (state) {
    case 0:
        m_StatusLabel->setText(stateText(0));
        m_ArrowImage->animateTurn(pulledTurn);
        break;
    case 1:
        if (m_State == 0)
            m_ArrowImage->animateTurn(m_NormalTurn);
        m_StatusLabel->setText(stateText(1));
        // Undoes what state 2 did, whatever the previous state was; on an idle spinner and a
        // visible arrow this changes nothing.
        m_ActivityView->stopAnimating();
        m_ArrowImage->show();
        m_ArrowImage->setTurn(m_NormalTurn);
        refreshLastUpdatedDate();
        break;
    case 2:
        m_StatusLabel->setText(stateText(2));
        m_ActivityView->startAnimating();
        // The arrow gives way to the spinner, whose frame lies over it in both subclasses.
        m_ArrowImage->hide();
        break;
    default:
        break;
    }
    m_State = state;
}

void CRefreshTableView::egoRefreshScrollViewDidScroll(platform::TableView* scrollView)
{
    if (!scrollView)
        return;
    if (m_State == 2) {
        // While loading, every scroll event sets the inset again, so the view stays open until the
        // owner reports the end.
        scrollView->setContentInset(loadingInset());
        return;
    }
    // Only the user's finger may change the state; momentum and scrolling by code are ignored.
    if (!scrollView->isDragging())
        return;
    // The position is tested before loading(), so the delegate is asked only when a switch is due.
    // With a threshold of 65, a header pulled to -70 enters 0 and, moved back to -50, returns to
    // 1.
    if (m_State == 0 && pushedBack(scrollView) && !loading())
        setState(1);
    else if (m_State == 1 && pulledPast(scrollView) && !loading())
        setState(0);
    // An inset left on this view's side is dropped once a drag happens outside loading.
    if (pullInsetSet(scrollView))
        scrollView->setContentInset(QMargins());
}

void CRefreshTableView::egoRefreshScrollViewDidEndDragging(platform::TableView* scrollView)
{
    // The delegate is asked about loading before it is told to start, because its answer may
    // change as soon as it starts. A load already under way is not triggered twice.
    if (!scrollView || !pulledPast(scrollView) || loading())
        return;
    if (CRefreshTableHeaderDelegate* d = m_DelegateRef.get())
        d->egoRefreshTableHeaderDidTriggerRefresh(this);
    const bool indicator = scrollView->showsVerticalScrollIndicator();
    if (hidesIndicatorOnTrigger())
        scrollView->setShowsVerticalScrollIndicator(false);
    setState(2);
    // The inset opens over 0.2 seconds, so the list settles with the view showing instead of
    // snapping shut on release.
    scrollView->setContentInset(loadingInset(), 0.2);
    if (hidesIndicatorOnTrigger())
        scrollView->setShowsVerticalScrollIndicator(indicator);
}

// The owner must call this when its reload ends, since no scroll event leaves state 2. Going back
// to normal also refreshes the last-update line. A null scroll view resets only this view.
void CRefreshTableView::egoRefreshScrollViewDataSourceDidFinishedLoading(platform::TableView* scrollView)
{
    // Normal first: the list's settling scroll events must not pin it open again.
    setState(1);
    if (scrollView)
        scrollView->setContentInset(QMargins(), finishSeconds());
}

// Lets the list drive the state machine without forwarding by the owner. Call it once per list,
// since a second call would connect again and handle each event twice. With this view as context,
// the connections end when it is destroyed, and the captured list is the sender, so it exists
// whenever a handler runs.
void CRefreshTableView::followScrollView(platform::TableView* scrollView)
{
    if (!scrollView)
        return;
    connect(scrollView, &platform::TableView::didScroll, this,
            [this, scrollView] { egoRefreshScrollViewDidScroll(scrollView); });
    connect(scrollView, &platform::TableView::didEndDragging, this,
            [this, scrollView] { egoRefreshScrollViewDidEndDragging(scrollView); });
}
