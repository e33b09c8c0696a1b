/*
 * Supplies the top-of-list side of the refresh control: a layout anchored to the bottom edge, and
 * the pull tests, inset and texts that CRefreshTableView asks for. Pulling down shows as a
 * negative content offset. Construction sets the geometry, then the delegate, then builds the
 * children and enters the normal state; each step relies on the one before.
 */
#include "appearance/CRefreshTableHeadView.h"

#include "platform/widgets/Label.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/core/Device.h"
#include "platform/widgets/TableView.h"

#include <cmath>

CRefreshTableHeadView::CRefreshTableHeadView(const QRect& frame, QWidget* parent)
    : CRefreshTableHeadView(frame, nullptr, parent)
{
}

// The base gets a half turn as the arrow's normal angle, so the pulled-past angle becomes 0, the
// reverse of the footer.
CRefreshTableHeadView::CRefreshTableHeadView(const QRect& frame, CRefreshTableHeaderDelegate* delegate,
                                             QWidget* parent)
    : CRefreshTableView(parent, M_PI)
{
    setGeometry(frame);
    // The delegate comes first so the first texts already ask it.
    m_DelegateRef = delegate;
    doInit();
}

// For a phone view of 320 by 650, x is 5 and side is 41, so the texts are 238 wide, the status
// starts at y 610, the last update at 575 and the arrow at 585.
CRefreshTableHeadView::Frames CRefreshTableHeadView::frames() const
{
    const int w = width();
    const int h = height();
    // The arrow keeps a wide pad's indent only where the list is wide.
    const int x = platform::Device::isPad() && w >= 500 ? 50 : 5;
    // The texts stay centred between margins clear of the arrow.
    const int side = x + 30 + 6;
    const int textWidth = qMax(0, w - 2 * side);
    return {QRect(side, h - 40, textWidth, 35), QRect(side, h - 75, textWidth, 35), QRect(x, h - 65, 30, 55),
            QRect(x, h - 38, 20, 20)};
}

void CRefreshTableHeadView::doInit()
{
    const Frames f = frames();
    buildContent(f.status, f.lastUpdate, f.arrow, f.spinner);
    // A long time shrinks to the width rather than losing its end.
    for (platform::Label* l : {m_StatusLabel, m_LastUpdatedlabel}) {
        l->setAdjustsFontSizeToFitWidth(true);
        l->setMinimumScaleFactor(0.6);
    }
    setState(1);
}

void CRefreshTableHeadView::resizeEvent(QResizeEvent* event)
{
    CRefreshTableView::resizeEvent(event);
    const Frames f = frames();
    // The frames depend on both width and height, so every resize lays out the children again.
    layoutContent(f.status, f.lastUpdate, f.arrow, f.spinner);
}

void CRefreshTableHeadView::egoRefreshScrollViewDataSourceDidFinishedLoadingNoAnimation(
    platform::TableView* scrollView)
{
    setState(1);
    if (scrollView)
        scrollView->setContentInset(QMargins());
}

bool CRefreshTableHeadView::pulledPast(platform::TableView* scrollView) const
{
    // With a threshold of 65, an offset of -70 counts as pulled past and -65 does not.
    return scrollView->contentOffset().y() < -kThreshold;
}

bool CRefreshTableHeadView::pushedBack(platform::TableView* scrollView) const
{
    const qreal y = scrollView->contentOffset().y();
    return y > -kThreshold && y < 0;
}

QMargins CRefreshTableHeadView::loadingInset() const
{
    return QMargins(0, kThreshold, 0, 0);
}

bool CRefreshTableHeadView::pullInsetSet(platform::TableView* scrollView) const
{
    return scrollView->contentInset().top() != 0;
}

QString CRefreshTableHeadView::stateText(int state) const
{
    return delegateStateText(state);
}

QString CRefreshTableHeadView::lastUpdatePrefix() const
{
    if (CRefreshTableHeaderDelegate* d = m_DelegateRef.get()) {
        // An empty string is an answer too and is used as it is; only nullopt leads to the
        // translated default.
        if (std::optional<QString> prefix = d->updateStateLabelText())
            return *prefix;
    }
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("lastupdate"));
}
