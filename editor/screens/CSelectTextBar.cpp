/*
 * Builds a navigation item whose title view is a row of six command buttons, and puts it on or
 * takes it off a navigation bar as text gets selected or unselected. A selection change goes to
 * selectionDidChange, which runs the caller's check now or a little later; the check is expected
 * to end in follow. The bar is held by a guarded pointer, so the questions and changes here do
 * nothing once it is gone.
 */
#include "editor/screens/CSelectTextBar.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "editor/text/CBarTitleView.h"
#include "platform/widgets/Button.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/NavigationBar.h"

namespace {
const QString kSelectionCheck = QStringLiteral("changeTextSelectionDo");
} // namespace

CSelectTextBar::CSelectTextBar(platform::NavigationBar* bar, const Actions& actions) : QObject(bar), m_Bar(bar)
{
    m_Item = new platform::NavigationItem(this);
    m_Item->setHidesBackButton(true);
    // The view is a child of the bar and not of this object, so the destructor has to delete it
    // itself.
    m_View = new CBarTitleView(bar);
    m_View->setObjectName(QStringLiteral("selectTextBar"));
    m_View->hide();
    const QString hash = QStringLiteral("#");
    const QList<std::pair<QString, std::function<void()>>> specs{
        {QStringLiteral("⇠"), actions.shiftLeft},
        {QStringLiteral("⇢"), actions.shiftRight},
        {QStringLiteral("+\"%1\"").arg(hash), actions.addComment},
        {QStringLiteral("-\"%1\"").arg(hash), actions.delComment},
        {QStringLiteral("▶︎"), actions.run},
        {QString(), actions.close},
    };
    QList<platform::Button*> buttons;
    // A null title, as in the last entry, picks the picture button; the other entries get their
    // text.
    for (const auto& [title, action] : specs) {
        platform::Button* b =
            title.isNull() ? CCreateButton::createOneMenuButtonAutoresizing(
                                 QRect(), CImageManager::getOrCreatePubColorImage(QStringLiteral("button/close_for_button.png"), true),
                                 action, m_View)
                           : CCreateButton::createOneMenuButtonAutoresizing(QRect(), title, action, m_View);
        b->setObjectName(QStringLiteral("selectTextButton%1").arg(100 + buttons.size()));
        buttons << b;
    }
    // Six equal buttons, 40 high at y = 2, across the whole bar.
    m_View->setLayoutFunction([buttons](int width) {
        // Each width is the distance between two rounded edges, so no gap is left: at 320 the
        // edges are 0, 53, 106, 160, 213, 266 and 320.
        const int n = int(buttons.size());
        for (int i = 0; i < n; ++i)
            buttons[i]->setGeometry(i * width / n, 2, (i + 1) * width / n - i * width / n, 40);
    });
    m_View->resize(bar->width(), platform::NavigationBar::kHeight);
    m_Item->setTitleView(m_View);
}

CSelectTextBar::~CSelectTextBar()
{
    // If the bar went first it took the view along; the guarded pointer is then null and the
    // delete does nothing.
    delete m_View.data();
}

bool CSelectTextBar::isShown() const
{
    return m_Bar && m_Bar->items().contains(m_Item);
}

bool CSelectTextBar::isTop() const
{
    return m_Bar && m_Bar->topItem() == m_Item;
}

void CSelectTextBar::selectionDidChange(const std::function<void()>& check)
{
    // A waiting check is dropped first, so that a quick run of changes ends in one check for the
    // last of them.
    platform::MainThread::cancelDelayed(this, kSelectionCheck);
    if (m_DeferredChecks > 9) {
        check();
        return;
    }
    // Counts deferred changes, including those whose check the next change cancels.
    ++m_DeferredChecks;
    platform::MainThread::after(this, 100, check, kSelectionCheck);
}

void CSelectTextBar::follow(bool selected)
{
    if (!m_Bar)
        return;
    const bool shown = isShown();
    if (selected && !shown) {
        // The bar may have changed its width while the view was off it.
        m_View->setGeometry(0, 0, m_Bar->width(), m_View->height());
        m_Bar->pushNavigationItem(m_Item);
    } else if (!selected && shown) {
        remove();
    }
}

void CSelectTextBar::remove()
{
    if (!isShown())
        return;
    // Popping takes off only the top item, so it fits only while this item is the top one.
    if (isTop()) {
        m_Bar->popNavigationItem();
        return;
    }
    // Under a search bar: it leaves without taking the search bar along.
    QList<platform::NavigationItem*> items = m_Bar->items();
    items.removeAll(m_Item);
    m_Bar->setItems(items);
}
