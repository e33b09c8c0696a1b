/*
 * Supplies the bottom-of-list side of the refresh control: the geometry, the pull tests, the inset
 * and the texts that the state machine in CRefreshTableView asks for. All distances are measured
 * from the end of the content.
 */
#include "appearance/CRefreshTableEndView.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/TableView.h"

#include <QPainter>

CRefreshTableEndView::CRefreshTableEndView(const QRect& frame, QWidget* parent) : CRefreshTableView(parent, 0)
{
    // The geometry comes first because the text frames below use the width. They are computed once
    // here, so a later resize does not move them.
    setGeometry(frame);
    const int w = width();
    buildContent(QRect(0, 17, w, 20), QRect(0, 35, w, 20), QRect(25, 0, 30, 55), QRect(25, 27, 20, 20));
    setState(1);
}

void CRefreshTableEndView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(226, 231, 237));
}

namespace {
// How far the visible area reaches beyond the content, negative while some content is still below.
// With 800 points of content and 400 visible, an offset of 500 gives 100 and an offset of 340
// gives -60.
qreal pastEnd(platform::TableView* scrollView)
{
    return scrollView->contentOffset().y() + scrollView->visibleHeight() - scrollView->contentHeight();
}
} // namespace

bool CRefreshTableEndView::pulledPast(platform::TableView* scrollView) const
{
    return pastEnd(scrollView) > kThreshold;
}

bool CRefreshTableEndView::pushedBack(platform::TableView* scrollView) const
{
    // Exactly at the threshold neither this nor pulledPast holds, so the state stays as it was.
    return pastEnd(scrollView) < kThreshold && scrollView->contentOffset().y() > 0;
}

QMargins CRefreshTableEndView::loadingInset() const
{
    return QMargins(0, 0, 0, kThreshold);
}

bool CRefreshTableEndView::pullInsetSet(platform::TableView* scrollView) const
{
    return scrollView->contentInset().bottom() != 0;
}

QString CRefreshTableEndView::stateText(int state) const
{
    // Only the pulled-past text may come from the delegate.
    if (state == 0)
        return delegateStateText(0);
    return CLanguageManager::getGlobalValueByKey(state == 2 ? QStringLiteral("loading") : QStringLiteral("pulluptoupdate"));
}

QString CRefreshTableEndView::lastUpdatePrefix() const
{
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("lastupdate"));
}
