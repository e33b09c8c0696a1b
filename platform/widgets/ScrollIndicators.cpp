#include "platform/widgets/ScrollIndicators.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace platform {

namespace {

const char* const kFlashCountProperty = "scrollIndicatorFlashes";

// The indicators: a thin dark bar per scrolling direction at the viewport's
// edge, sized and placed as the visible part of the content.
class FlashedScrollIndicators : public QWidget {
public:
    explicit FlashedScrollIndicators(QAbstractScrollArea* area) : QWidget(area), m_Area(area)
    {
        setObjectName(QStringLiteral("scrollIndicators"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(area->viewport()->geometry());
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setFade(qreal alpha)
    {
        m_Alpha = alpha;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_Area)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(110 * m_Alpha)));
        constexpr qreal kThick = 3;
        constexpr qreal kInset = 2;
        auto bar = [](const QScrollBar* sb, qreal length) -> std::pair<qreal, qreal> {
            const qreal total = sb->maximum() - sb->minimum() + sb->pageStep();
            const qreal size = std::max<qreal>(12, length * sb->pageStep() / total);
            const qreal range = sb->maximum() - sb->minimum();
            const qreal at = range > 0 ? (length - size) * (sb->value() - sb->minimum()) / range : 0;
            return {at, size};
        };
        const QScrollBar* h = m_Area->horizontalScrollBar();
        if (h->maximum() > h->minimum()) {
            auto [at, size] = bar(h, width() - 2 * kInset);
            p.drawRoundedRect(QRectF(kInset + at, height() - kInset - kThick, size, kThick), kThick / 2, kThick / 2);
        }
        const QScrollBar* v = m_Area->verticalScrollBar();
        if (v->maximum() > v->minimum()) {
            auto [at, size] = bar(v, height() - 2 * kInset);
            p.drawRoundedRect(QRectF(width() - kInset - kThick, kInset + at, kThick, size), kThick / 2, kThick / 2);
        }
    }

private:
    QPointer<QAbstractScrollArea> m_Area;
    qreal m_Alpha = 1;
};

} // namespace

void flashScrollIndicators(QAbstractScrollArea* area)
{
    if (!area)
        return;
    for (QWidget* old : area->findChildren<QWidget*>(QStringLiteral("scrollIndicators"), Qt::FindDirectChildrenOnly))
        delete old;
    const QScrollBar* h = area->horizontalScrollBar();
    const QScrollBar* v = area->verticalScrollBar();
    if (h->maximum() <= h->minimum() && v->maximum() <= v->minimum())
        return;
    area->setProperty(kFlashCountProperty, scrollIndicatorFlashes(area) + 1);
    auto* shown = new FlashedScrollIndicators(area);
    shown->show();
    shown->raise();
    auto* fade = new QVariantAnimation(shown);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(300);
    QObject::connect(fade, &QVariantAnimation::valueChanged, shown,
                     [shown](const QVariant& v) { shown->setFade(v.toReal()); });
    QObject::connect(fade, &QVariantAnimation::finished, shown, &QObject::deleteLater);
    QTimer::singleShot(900, fade, [fade] { fade->start(); });
}

int scrollIndicatorFlashes(const QAbstractScrollArea* area)
{
    return area ? area->property(kFlashCountProperty).toInt() : 0;
}

} // namespace platform
