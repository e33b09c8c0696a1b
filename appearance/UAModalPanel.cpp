/*
 * Builds a panel out of stacked child widgets and closes it with the delegate's say. From the
 * bottom the stack is background, rounded frame, corner buttons, content view; the constructor
 * makes the first and last, and the others appear on first use, at the latest in the first
 * layoutSubviews(). The frame methods work in panel coordinates, and toWidget() shifts their
 * results by kOverhang. The close button and Escape go through closePressed(), which asks the
 * delegate, then onClosePressed, and otherwise falls back to hide().
 */
#include "appearance/UAModalPanel.h"

#include "appearance/CBackView.h"
#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Window.h"

#include <QChildEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace {

// The panel's frame: a rounded rectangle that clips what it holds to its
// corners and draws its border over it.
class RoundedRectView : public QWidget {
public:
    explicit RoundedRectView(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        m_Border = new BorderOverlay(this);
    }

    void setCornerRadius(double r)
    {
        m_Radius = r;
        updateMask();
        update();
        m_Border->update();
    }
    void setBorder(double width, const QColor& color)
    {
        m_Width = width;
        m_Color = color;
        m_Border->update();
    }
    void setFill(const QColor& c)
    {
        m_Fill = c;
        update();
    }
    double borderWidth() const { return m_Width; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_Fill.isValid() || m_Fill.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_Radius, m_Radius);
        p.fillPath(path, m_Fill);
    }
    void resizeEvent(QResizeEvent*) override
    {
        m_Border->setGeometry(rect());
        updateMask();
    }
    // A child added later would land on top, so the border overlay is raised again. While the
    // overlay itself is being constructed m_Border is still null, which the check covers.
    void childEvent(QChildEvent* event) override
    {
        QWidget::childEvent(event);
        if (m_Border && event->added() && event->child() != m_Border)
            m_Border->raise();
    }

private:
    class BorderOverlay : public QWidget {
    public:
        explicit BorderOverlay(RoundedRectView* owner) : QWidget(owner), m_Owner(owner)
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setAttribute(Qt::WA_TranslucentBackground);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            if (m_Owner->m_Width <= 0)
                return;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // The pen is centred on its path, so the path moves in by half the width and its
            // radius shrinks as much: width 1.5 and radius 4 give an inset of 0.75 and a radius of
            // 3.25, and the stroke's outer edge meets the frame's own corners.
            const double half = m_Owner->m_Width / 2;
            const double r = std::max(0.0, m_Owner->m_Radius - half);
            p.setPen(QPen(m_Owner->m_Color, m_Owner->m_Width));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), r, r);
        }

    private:
        RoundedRectView* m_Owner;
    };

    // A widget's mask clips its children too, which is what cuts the frame's contents to the
    // corners. It depends on size and radius, so a change of either has to rebuild it.
    void updateMask()
    {
        if (m_Radius <= 0) {
            clearMask();
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_Radius, m_Radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    BorderOverlay* m_Border = nullptr;
    double m_Radius = 0;
    double m_Width = 0;
    QColor m_Color = QColor(0, 0, 0);
    QColor m_Fill;
};

RoundedRectView* rounded(QWidget* w)
{
    return static_cast<RoundedRectView*>(w);
}

const QSize kButtonSize(44, 44);

} // namespace

// Virtual calls made here resolve to this class, so the content view first gets the base
// contentViewFrame(); a subclass's override counts from the first layout on.
UAModalPanel::UAModalPanel(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFrame(frame);
    m_ContentContainer = new CBackView(this);
    m_ContentContainer->setGeometry(QRect(QPoint(kOverhang, kOverhang), frame.size()));
    contentView();
    // Escape closes the panel, not the screen under it.
    platform::Window::closesOnEscape(this, [this] { closePressed(); });
}

UAModalPanel::~UAModalPanel()
{
    m_Delegate = nullptr;
}

QRect UAModalPanel::frame() const
{
    return geometry().adjusted(kOverhang, kOverhang, -kOverhang, 0);
}

// The widget is bigger than the frame on three sides: frame (10, 20, 300, 400) becomes geometry
// (2, 12, 316, 408). frame() undoes this, so the two must change together.
void UAModalPanel::setFrame(const QRect& frame)
{
    setGeometry(frame.adjusted(-kOverhang, -kOverhang, kOverhang, 0));
}

QSize UAModalPanel::panelSize() const
{
    return frame().size();
}

QRect UAModalPanel::toWidget(const QRectF& f)
{
    return QRect(qRound(f.x()) + kOverhang, qRound(f.y()) + kOverhang, qRound(f.width()), qRound(f.height()));
}

// children() runs from bottom to top, so the first other widget after the rounded rectangle is the
// one to slip under; with none there, the part goes to the top. roundedRect() is called first
// because it may add and restack children.
void UAModalPanel::stackAboveRoundedRect(QWidget* part)
{
    QWidget* rr = roundedRect();
    const QObjectList& kids = children();
    const int at = int(kids.indexOf(rr));
    for (int i = at + 1; i < kids.size(); ++i) {
        auto* w = qobject_cast<QWidget*>(kids.at(i));
        if (w && w != part) {
            part->stackUnder(w);
            return;
        }
    }
    part->raise();
}

// Creation applies the stored radius, border and fill. If the frame is deleted elsewhere the
// QPointer reads null, and the next call makes a new one.
QWidget* UAModalPanel::roundedRect()
{
    if (!m_RoundedRect) {
        auto* rr = new RoundedRectView(this);
        rr->setCornerRadius(m_CornerRadius);
        rr->setBorder(m_BorderWidth, m_BorderColor.isValid() ? m_BorderColor : QColor(0, 0, 0));
        rr->setFill(m_ContentColor);
        rr->setGeometry(toWidget(roundedRectFrame()));
        // Directly above the background, under every other part.
        for (QObject* o : children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w != rr && w != m_ContentContainer) {
                rr->stackUnder(w);
                // stackUnder() reorders the list being walked, so the loop can't go on after it.
                break;
            }
        }
        rr->show();
        m_RoundedRect = rr;
    }
    return m_RoundedRect;
}

platform::Button* UAModalPanel::makeCornerButton(const QString& imageName)
{
    auto* b = new platform::Button(this);
    b->resize(kButtonSize);
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(
        b, CImageManager::getOrCreatePubColorImage(imageName, true));
    auto* shadow = new QGraphicsDropShadowEffect(b);
    shadow->setColor(QColor(255, 0, 0, int(0.3 * 255)));
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(6);
    b->setGraphicsEffect(shadow);
    stackAboveRoundedRect(b);
    b->show();
    return b;
}

platform::Button* UAModalPanel::closeButton()
{
    if (!m_CloseButton) {
        m_CloseButton = makeCornerButton(QStringLiteral("node/bigshare.png"));
        m_CloseButton->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("shareCode")));
        connect(m_CloseButton, &platform::Button::clicked, this, [this] { shareTheText(); });
    }
    return m_CloseButton;
}

platform::Button* UAModalPanel::closeButtonRight()
{
    if (!m_CloseButtonRight) {
        m_CloseButtonRight = makeCornerButton(QStringLiteral("button/close_for_button.png"));
        m_CloseButtonRight->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("close")));
        connect(m_CloseButtonRight, &platform::Button::clicked, this, [this] { closePressed(); });
    }
    return m_CloseButtonRight;
}

QWidget* UAModalPanel::contentView()
{
    if (!m_ContentView) {
        auto* v = new QWidget(this);
        v->setAttribute(Qt::WA_TranslucentBackground);
        v->setGeometry(toWidget(contentViewFrame()));
        v->raise();
        v->show();
        m_ContentView = v;
    }
    return m_ContentView;
}

void UAModalPanel::setCornerRadius(double cornerRadius)
{
    m_CornerRadius = cornerRadius;
    rounded(roundedRect())->setCornerRadius(cornerRadius);
}

void UAModalPanel::setBorderWidth(double borderWidth)
{
    m_BorderWidth = borderWidth;
    rounded(roundedRect())->setBorder(borderWidth, m_BorderColor.isValid() ? m_BorderColor : QColor(0, 0, 0));
}

void UAModalPanel::setBorderColor(const QColor& borderColor)
{
    m_BorderColor = borderColor;
    rounded(roundedRect())->setBorder(m_BorderWidth, borderColor);
}

void UAModalPanel::setContentColor(const QColor& contentColor)
{
    m_ContentColor = contentColor;
    rounded(roundedRect())->setFill(contentColor);
}

QRectF UAModalPanel::roundedRectFrame() const
{
    const QSize s = panelSize();
    return QRectF(m_OuterMargin, m_OuterMargin, s.width() - 2 * m_OuterMargin, s.height() - 2 * m_OuterMargin);
}

// A fifth of the button sticks out past the rounded rectangle's corner: floor(8.8) = 8, so with a
// margin of 2 the x is 2 - 8 = -6, which toWidget() turns into 2. With that margin, an overhang
// below 6 would cut the button off.
QRectF UAModalPanel::closeButtonFrame() const
{
    const QRectF rr = roundedRectFrame();
    return QRectF(rr.x() - std::floor(0.2 * kButtonSize.width()), rr.y() - std::floor(0.2 * kButtonSize.height()),
                  kButtonSize.width(), kButtonSize.height());
}

// Based on the rounded rectangle's width, not its right edge: a 300-point panel with margin 2
// gives 296 - 35.2 = 260.8, so the button ends at 304.8, within the overhang.
QRectF UAModalPanel::closeButtonRightFrame() const
{
    const QRectF rr = roundedRectFrame();
    return QRectF(rr.width() - 0.8 * kButtonSize.width(), rr.y() - std::floor(0.2 * kButtonSize.height()),
                  kButtonSize.width(), kButtonSize.height());
}

QRectF UAModalPanel::contentViewFrame() const
{
    return roundedRectFrame().adjusted(m_InnerMargin, m_InnerMargin, -m_InnerMargin, -m_InnerMargin);
}

// The getters create whatever part is missing, so the first run completes the panel. The
// background is checked for null because the constructor sets the frame before creating it.
void UAModalPanel::layoutSubviews()
{
    if (m_ContentContainer)
        m_ContentContainer->setGeometry(QRect(QPoint(kOverhang, kOverhang), panelSize()));
    roundedRect()->setGeometry(toWidget(roundedRectFrame()));
    closeButton()->setGeometry(toWidget(closeButtonFrame()));
    closeButtonRight()->setGeometry(toWidget(closeButtonRightFrame()));
    contentView()->setGeometry(toWidget(contentViewFrame()));
}

void UAModalPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

// An answer from the delegate is final: true closes, false keeps the panel open, and
// onClosePressed isn't consulted in either case. Only nullopt, or no delegate, passes the decision
// to the block, and without a block the panel closes.
void UAModalPanel::closePressed()
{
    if (m_Closing)
        return;
    if (UAModalPanelDelegate* d = delegate()) {
        if (const std::optional<bool> answer = d->shouldCloseModalPanel(this)) {
            if (*answer)
                hide();
            return;
        }
    }
    if (onClosePressed) {
        // A local copy keeps the callable alive if the call replaces onClosePressed or destroys
        // the panel.
        auto block = onClosePressed;
        block(this);
        return;
    }
    hide();
}

// QWidget::hide() isn't virtual, so a call through a QWidget pointer merely hides the widget and
// skips the delegate and the deletion.
void UAModalPanel::hide()
{
    if (m_Closing)
        return;
    // Set before the delegate is told, so a hide() or closePressed() made from its callbacks
    // returns at once instead of closing twice.
    m_Closing = true;
    if (m_ContentContainer)
        m_ContentContainer->closeTimer();
    if (UAModalPanelDelegate* d = delegate())
        d->willCloseModalPanel(this);
    QWidget::hide();
    setParent(nullptr);
    // The owner may drop the panel in didCloseModalPanel; nothing of the
    // panel is touched after it.
    deleteLater();
    if (UAModalPanelDelegate* d = delegate())
        d->didCloseModalPanel(this);
}

void UAModalPanel::shareTheText()
{
    if (UAModalPanelDelegate* d = delegate())
        d->shareTheText(this);
}
