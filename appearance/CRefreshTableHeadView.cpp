#include "appearance/CRefreshTableHeadView.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/core/Device.h"
#include "platform/widgets/TableView.h"

#include <cmath>

CRefreshTableHeadView::CRefreshTableHeadView(const QRect& frame, QWidget* parent)
    : CRefreshTableHeadView(frame, nullptr, parent)
{
}

CRefreshTableHeadView::CRefreshTableHeadView(const QRect& frame, CRefreshTableHeaderDelegate* delegate,
                                             QWidget* parent)
    : CRefreshTableView(parent, M_PI)
{
    setGeometry(frame);
    // The delegate comes first so the first texts already ask it.
    m_DelegateRef = delegate;
    doInit();
}

void CRefreshTableHeadView::doInit()
{
    const int w = width();
    const int h = height();
    const int x = platform::Device::isPad() ? 50 : 5;
    buildContent(QRect(30, h - 40, w - 30, 35), QRect(30, h - 75, w - 30, 35), QRect(x, h - 65, 30, 55),
                 QRect(x, h - 38, 20, 20));
    setState(1);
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
        if (std::optional<QString> prefix = d->updateStateLabelText())
            return *prefix;
    }
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("lastupdate"));
}
