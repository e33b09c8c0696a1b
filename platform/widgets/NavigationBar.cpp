/*
 * Shows the last living item of a stack of navigation items. A change to an item emits changed(),
 * which the bar connects to rebuild(): it hides the old widgets, shows those of the top item and
 * ends in relayout(), which places the side buttons first and fits the title between them. Sizes
 * given to a title view are kept as properties on that view, so that later passes can tell the
 * bar's own resizing from the owner's.
 */
#include "platform/widgets/NavigationBar.h"

#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"

#include <QEvent>
#include <QPainter>
#include <QVariant>

namespace platform {

namespace {

// On a title view: the size the bar gave it last, and the size it asked for.
const char* const kNavBarTitleGivenSize = "_navBarGivenSize";
// Given and wanted differ after the bar had to shrink the view; relayout() uses the pair to
// restore the wanted size once there is room.
const char* const kNavBarTitleWantedSize = "_navBarWantedSize";
// On a title view the bar hid because even its smallest size did not fit.
const char* const kNavBarTitleNoRoom = "_navBarNoRoom";

} // namespace

// ---- NavigationItem ----------------------------------------------------------

void NavigationItem::setTitle(const QString& title)
{
    m_Title = title;
    Q_EMIT changed();
}

void NavigationItem::setTitleView(QWidget* view)
{
    // Setting the same view again must stop here, or the view would be scheduled for deletion
    // while still in use.
    if (m_TitleView == view)
        return;
    // The item disposes of the view it replaces. Deletion is deferred, so the bar can still hide
    // the old view when changed() reaches it.
    if (m_TitleView)
        m_TitleView->deleteLater();
    m_TitleView = view;
    Q_EMIT changed();
}

// Takes ownership only of an item without a parent; one that already has an owner stays with it.
void NavigationItem::adopt(BarButtonItem* item)
{
    if (item && !item->parent())
        item->setParent(this);
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item)
{
    // Null clears the side.
    setLeftBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item)
{
    setRightBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

// Entries are weak pointers, so a deleted button item is skipped and the list can be shorter than
// the one that was set.
QList<BarButtonItem*> NavigationItem::leftBarButtonItems() const
{
    QList<BarButtonItem*> out;
    for (const auto& i : m_Left) {
        if (i)
            out << i.data();
    }
    return out;
}

QList<BarButtonItem*> NavigationItem::rightBarButtonItems() const
{
    QList<BarButtonItem*> out;
    for (const auto& i : m_Right) {
        if (i)
            out << i.data();
    }
    return out;
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem*>& items)
{
    m_Left.clear();
    for (BarButtonItem* i : items) {
        adopt(i);
        // The unique connection keeps an item that is set again from announcing each change twice.
        connect(i, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
        m_Left << QPointer<BarButtonItem>(i);
    }
    Q_EMIT changed();
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem*>& items)
{
    m_Right.clear();
    for (BarButtonItem* i : items) {
        adopt(i);
        connect(i, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
        m_Right << QPointer<BarButtonItem>(i);
    }
    Q_EMIT changed();
}

// ---- NavigationBar -----------------------------------------------------------

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    resize(320, kHeight);
}

void NavigationBar::setItems(const QList<NavigationItem*>& items)
{
    // Old items are disconnected first; an item that stays in the new list would otherwise trigger
    // one more rebuild per change after each call.
    for (auto& i : m_Items) {
        if (i)
            disconnect(i, nullptr, this, nullptr);
    }
    m_Items.clear();
    for (NavigationItem* i : items) {
        m_Items << QPointer<NavigationItem>(i);
        connect(i, &NavigationItem::changed, this, &NavigationBar::rebuild);
    }
    rebuild();
}

// Goes through items(), so entries whose item has been deleted drop out of the stack here, as they
// do on a pop.
void NavigationBar::pushNavigationItem(NavigationItem* item)
{
    QList<NavigationItem*> list = items();
    list << item;
    setItems(list);
}

void NavigationBar::popNavigationItem()
{
    QList<NavigationItem*> list = items();
    if (!list.isEmpty())
        list.removeLast();
    setItems(list);
}

NavigationItem* NavigationBar::topItem() const
{
    for (int i = m_Items.size() - 1; i >= 0; --i) {
        if (m_Items[i])
            return m_Items[i];
    }
    return nullptr;
}

QList<NavigationItem*> NavigationBar::items() const
{
    QList<NavigationItem*> out;
    for (const auto& i : m_Items) {
        if (i)
            out << i.data();
    }
    return out;
}

void NavigationBar::setBarTintColor(const QColor& c)
{
    m_BarTintColor = c;
    update();
}

void NavigationBar::setTintColor(const QColor& c)
{
    m_TintColor = c;
    // Only an existing back button needs the colour now; rebuild() applies it whenever it shows
    // the button.
    if (auto* b = qobject_cast<Button*>(m_BackButton.data()))
        b->setTintColor(c);
    update();
}

void NavigationBar::setBackgroundImage(const QImage& image)
{
    m_BackgroundImage = image;
    update();
}

void NavigationBar::setShadowImageHidden(bool hidden)
{
    m_ShadowHidden = hidden;
    update();
}

void NavigationBar::setBackgroundColor(const QColor& c)
{
    m_BackgroundColor = c;
    update();
}

void NavigationBar::setStandardAppearance(const Appearance& a)
{
    m_Standard = a;
    update();
}

// Picks the widgets for the top item. It runs on each item change, so it starts by hiding what the
// last run showed; the title label and back button are kept and reused.
void NavigationBar::rebuild()
{
    for (auto& w : m_Shown) {
        // A widget that has since moved to another parent is no longer the bar's to hide.
        if (w && w->parentWidget() == this)
            w->hide();
    }
    m_Shown.clear();
    if (m_TitleLabel)
        m_TitleLabel->hide();
    if (m_BackButton)
        m_BackButton->hide();
    NavigationItem* top = topItem();
    if (!top) {
        update();
        return;
    }
    auto show = [this](QWidget* w) {
        if (!w)
            return;
        // Changing the parent hides a widget, so show() has to come after it.
        if (w->parentWidget() != this)
            w->setParent(this);
        w->show();
        m_Shown << QPointer<QWidget>(w);
    };
    for (BarButtonItem* i : top->leftBarButtonItems())
        show(i->widget());
    for (BarButtonItem* i : top->rightBarButtonItems())
        show(i->widget());
    if (top->titleView()) {
        // Forget an earlier lack of room: the view starts shown, and relayout() hides it again if
        // it still does not fit.
        top->titleView()->setProperty(kNavBarTitleNoRoom, QVariant());
        show(top->titleView());
        // Installing the same filter again does not make it run twice, so repeated rebuilds are
        // harmless.
        top->titleView()->installEventFilter(this);
    } else {
        if (!m_TitleLabel) {
            auto* l = new Label(this);
            QFont f = l->font();
            f.setBold(true);
            f.setPixelSize(17);
            l->setFont(f);
            l->setAlignment(Qt::AlignCenter);
            m_TitleLabel = l;
        }
        static_cast<Label*>(m_TitleLabel.data())->setText(top->title());
        m_TitleLabel->show();
    }
    // The back action is tested here, so it has to be set before the rebuild that should show the
    // button. With items "Inbox" and "Message" the button reads "‹ Inbox"; an untitled previous
    // item gives "‹ Back".
    if (m_Items.size() > 1 && top->leftBarButtonItems().isEmpty() && !top->hidesBackButton() && m_BackAction) {
        if (!m_BackButton) {
            auto* b = new Button(this);
            connect(b, &QAbstractButton::clicked, this, [this] {
                if (m_BackAction)
                    m_BackAction();
            });
            m_BackButton = b;
        }
        auto* b = static_cast<Button*>(m_BackButton.data());
        const QString prev = m_Items.size() > 1 && m_Items[m_Items.size() - 2] ? m_Items[m_Items.size() - 2]->title()
                                                                              : QString();
        b->setTitle(QStringLiteral("\u2039 ") + (prev.isEmpty() ? QStringLiteral("Back") : prev));
        b->setTintColor(m_TintColor);
        b->show();
    }
    // Runs after the widgets are shown, because relayout() passes over a hidden back button or
    // title.
    relayout();
    update();
}

void NavigationBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Narrows the free span from both ends. In a bar 320 wide, a back button of 60 moves left from 8
// to 74 and a right item of 40 moves right from 312 to 266, leaving 192 for the title.
void NavigationBar::relayout()
{
    NavigationItem* top = topItem();
    const int h = height();
    int left = kMargin;
    int right = width() - kMargin;
    // Places one widget, centred vertically, and returns its width. The current size counts only
    // if "_fixedSize" is set and both sides exceed 1; otherwise the size hint is used, at least 10
    // by 10. An equal minimum and maximum overrides either, and the height never exceeds the
    // bar's.
    auto place = [h](QWidget* w, int x, bool fromRight) {
        QSize s = w->size();
        if (s.width() <= 1 || s.height() <= 1 || !w->property("_fixedSize").toBool())
            s = w->sizeHint().expandedTo(QSize(10, 10));
        if (w->minimumWidth() > 0 && w->minimumWidth() == w->maximumWidth())
            s.setWidth(w->minimumWidth());
        if (w->minimumHeight() > 0 && w->minimumHeight() == w->maximumHeight())
            s.setHeight(w->minimumHeight());
        s.setHeight(qMin(s.height(), h));
        const int y = (h - s.height()) / 2;
        w->setGeometry(fromRight ? x - s.width() : x, y, s.width(), s.height());
        return s.width();
    };
    // isHidden() rather than isVisible(): it reports only an explicit hide, so layout also works
    // before the bar itself is on screen.
    if (m_BackButton && !m_BackButton->isHidden())
        left += place(m_BackButton, left, false) + kItemGap;
    if (top) {
        for (BarButtonItem* i : top->leftBarButtonItems()) {
            QWidget* w = i->widget();
            left += place(w, left, false) + kItemGap;
            i->setAccessibilityFrame(w->geometry());
        }
        const auto rights = top->rightBarButtonItems();
        for (BarButtonItem* i : rights) {
            QWidget* w = i->widget();
            right -= place(w, right, true) + kItemGap;
            i->setAccessibilityFrame(w->geometry());
        }
    }
    QWidget* title = top && top->titleView() ? top->titleView() : m_TitleLabel.data();
    const int avail = qMax(0, right - left);
    // Only a title the bar itself hid comes back here; one hidden by its owner lacks the mark and
    // stays hidden.
    if (title && title->property(kNavBarTitleNoRoom).toBool() && title->minimumWidth() <= avail) {
        title->setProperty(kNavBarTitleNoRoom, QVariant());
        title->show();
    }
    if (title && !title->isHidden() && title->minimumWidth() > avail) {
        // A title never lies over a button: one that cannot shrink to the
        // room between them waits, hidden, for a wider bar.
        title->setProperty(kNavBarTitleNoRoom, true);
        title->hide();
    }
    if (title && !title->isHidden()) {
        QSize s(avail, h);
        if (title != m_TitleLabel) {
            // The size a title view asks for: its own, unless that is only
            // what a narrower bar left it, so that it grows back.
            s = title->size();
            const QVariant given = title->property(kNavBarTitleGivenSize);
            const QVariant wanted = title->property(kNavBarTitleWantedSize);
            // Still at the size the bar gave means nobody else resized it, so the older wish
            // counts. A view wanting 200 and cut to 150 returns to 200 when the room grows to 250;
            // if its owner sets 120 meanwhile, 120 becomes the new wish.
            if (given.isValid() && wanted.isValid() && given.toSize() == s)
                s = wanted.toSize();
            if (s.width() <= 1 || s.height() <= 1)
                s = title->sizeHint();
            title->setProperty(kNavBarTitleWantedSize, s);
        }
        s.setWidth(qMin(s.width(), avail));
        s.setHeight(qMin(s.height(), h));
        s = s.expandedTo(title->minimumSize()).boundedTo(title->maximumSize());
        int x = (width() - s.width()) / 2;
        // Centred on the whole bar, then pushed clear of the buttons. With a span of 74 to 266, a
        // width of 100 sits at 110, while a width of 180 would start at 70 and is moved to 74. The
        // qMax keeps the upper bound from falling below the lower one.
        x = qBound(left, x, qMax(left, right - s.width()));
        // Recorded before setGeometry(), whose resize event reaches eventFilter(); finding the
        // sizes equal there stops the layout from calling itself again.
        if (title != m_TitleLabel)
            title->setProperty(kNavBarTitleGivenSize, s);
        title->setGeometry(x, (h - s.height()) / 2, s.width(), s.height());
    }
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event)
{
    // A title view its owner resized is placed again.
    if (event->type() == QEvent::Resize && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        NavigationItem* top = topItem();
        // The filter stays on former title views, so the view must still be the top item's and
        // inside this bar. A size equal to the recorded one is the bar's own doing and is ignored.
        if (top && top->titleView() == w && w->parentWidget() == this
            && w->property(kNavBarTitleGivenSize).toSize() != w->size())
            relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The bar's own picture wins over the appearance's. For colour the order is background colour,
    // bar tint, then appearance, and a picture replaces colour altogether.
    QImage bg = m_BackgroundImage.isNull() ? m_Standard.backgroundImage : m_BackgroundImage;
    QColor color = m_BarTintColor.isValid() ? m_BarTintColor : m_Standard.backgroundColor;
    if (m_BackgroundColor.isValid())
        color = m_BackgroundColor;
    if (!bg.isNull()) {
        p.drawImage(QPointF(0, 0), bg);
    } else if (color.isValid()) {
        p.fillRect(rect(), color);
    } else if (!m_Translucent) {
        // The light grey is a fallback for an opaque bar; a translucent one with neither picture
        // nor colour leaves its background unpainted.
        p.fillRect(rect(), QColor(248, 248, 248));
    }
    if (!m_ShadowHidden) {
        p.setPen(QColor(0, 0, 0, 38));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
}

} // namespace platform
