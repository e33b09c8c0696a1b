/*
 * Adds a title bar with a centred label to the panel and starts the content view below it. The bar
 * sits inside the rounded rectangle, so the frame's mask clips it and the border is drawn over it,
 * while the content view stays a child of the panel. The two therefore use different coordinates,
 * though both derive from the title bar height less the border width.
 */
#include "appearance/UATitledModalPanel.h"

#include "appearance/CNoiseGradientView.h"
#include "appearance/CSkinManager.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/AutoResizing.h"
#include "platform/widgets/Label.h"

UATitledModalPanel::UATitledModalPanel(const QRect& frame, QWidget* parent) : UAModalPanel(frame, parent)
{
    m_TitleBarHeight = 35;
    m_TitleBar = new CNoiseGradientView(titleBarFrame().toRect(), roundedRect());
    platform::AutoResizing::setMask(m_TitleBar, platform::AutoResizing::FlexibleWidth);
    m_HeaderLabel = new platform::Label(m_TitleBar);
    m_HeaderLabel->setGeometry(m_TitleBar->rect());
    m_HeaderLabel->setBackgroundColor(Qt::transparent);
    m_HeaderLabel->setAlignment(Qt::AlignCenter);
    CSkinManager::changeNormalLabelTextClickColor(m_HeaderLabel);
}

QRectF UATitledModalPanel::titleBarFrame()
{
    const QRectF bounds(QPointF(0, 0), QSizeF(roundedRect()->size()));
    return QRectF(bounds.x(), bounds.y(), bounds.width(), m_TitleBarHeight - borderWidth() - 5);
}

QRectF UATitledModalPanel::contentViewFrame() const
{
    const QRectF rr = roundedRectFrame();
    // The title bar's bottom: the rounded rectangle's layer border width
    // decides its height.
    const double t = m_TitleBarHeight - borderWidth() - 5;
    // In panel coordinates. With the default margins and border, a 300 by 400 panel has t = 35 -
    // 1.5 - 5 = 28.5, and the result is x 4, y 32.5, width 292, height 396 - 28.5 - 7 = 360.5.
    return QRectF(outerMargin() + innerMargin(), t + 2 * outerMargin(), rr.width() - 2 * innerMargin(),
                  rr.height() - t - 7);
}

void UATitledModalPanel::layoutSubviews()
{
    UAModalPanel::layoutSubviews();
    if (!m_TitleBar)
        return;
    m_TitleBar->setGeometry(titleBarFrame().toRect());
    m_HeaderLabel->setGeometry(m_TitleBar->rect());
}

// Leaves both parts invisible until showAnimationFinished() fades them in, so the two calls belong
// together.
void UATitledModalPanel::showAnimationStarting()
{
    platform::setViewAlpha(contentView(), 0);
    platform::setViewAlpha(m_TitleBar, 0);
}

void UATitledModalPanel::showAnimationFinished()
{
    QWidget* content = contentView();
    QPointer<CNoiseGradientView> bar = m_TitleBar;
    platform::Animation::animate(this, 0.2, [content, bar](qreal t) {
        platform::setViewAlpha(content, t);
        if (bar)
            platform::setViewAlpha(bar, t);
    });
}
