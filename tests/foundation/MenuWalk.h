#pragma once
// Walking the launched app's menus entry by entry: what an entry leaves as
// the notice, and closing whatever it opened before the next one. Desktop
// services (mail, the share sheet's hand-off, pickers, the camera) are
// recorders while a MenuWalkDesktop lives, and the pop-up web page is a
// blank page, so no entry reaches outside the test.
#include "appearance/CNotifyController.h"
#include "appearance/HSCButton.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/media/CodeCamera.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/core/MailComposer.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ShareSheet.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>

#include <functional>
#include <memory>

namespace testsupport {

class MenuWalkDesktop {
public:
    MenuWalkDesktop()
    {
        auto compose = std::make_unique<platform::RecordingComposeDesktop>();
        compose->installed = {QStringLiteral("xdg-email")};
        platform::ComposeDesktop::install(std::move(compose));
        platform::ShareDesktop::install(std::make_unique<platform::RecordingShareDesktop>());
        platform::MediaPicker::install(std::make_unique<platform::RecordingMediaPicker>());
        platform::CodeCamera::install(std::make_unique<platform::RecordingCodeCamera>());
    }
    ~MenuWalkDesktop()
    {
        platform::ComposeDesktop::install(nullptr);
        platform::ShareDesktop::install(nullptr);
        platform::MediaPicker::install(nullptr);
        platform::CodeCamera::install(nullptr);
    }
    // Once the app has filled the registry: web pages open blank.
    static void blankWebPages()
    {
        CScreenRegistry::Pages& pages = CScreenRegistry::pages();
        pages.webViewPop = [](const QString&) -> platform::ViewController* { return new CBaseViewController; };
        pages.webViewPopHtml = [](const QString&, const QString&) -> platform::ViewController* {
            return new CBaseViewController;
        };
    }
};

// The notice "<page>: <not ready>" that an opener of a page still to come shows.
inline bool isPageNotReadyNotice(const QString& notice)
{
    return notice.contains(text("pageNotReady"));
}

// Runs the tap, lets what it opened come up, and answers the notice it left.
inline QString noticeAfter(platform::Window* window, const std::function<void()>& tapEntry)
{
    CNotifyController::getNotifyController()->m_NotifyLabel()->setText(QString());
    tapEntry();
    QApplication::processEvents();
    waitFor([window] { return !window->isInTransition(); });
    return CNotifyController::getNotifyController()->m_NotifyLabel()->text();
}

// The controls of the top page that a tap at their middle does not reach:
// the window hands it to something lying over them. Each as its class,
// name and place.
inline QStringList coveredControls(platform::Window* window)
{
    QStringList covered;
    platform::ViewController* top = platform::ViewController::presentationChain(window).last();
    QWidget* root = top && top->isViewLoaded() ? top->view() : nullptr;
    if (!root)
        return covered;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->testAttribute(Qt::WA_TransparentForMouseEvents)
            || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                 || qobject_cast<QAbstractScrollArea*>(w)))
            continue;
        // The part of it its folders leave on the screen.
        QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
        for (QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
            shown &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
        shown &= window->rect();
        if (shown.width() < 4 || shown.height() < 4)
            continue;
        QWidget* hit = window->childAt(shown.center());
        if (hit == w || w->isAncestorOf(hit))
            continue;
        // Meant to lie over others: a notice box holds the input while it
        // shows (a tap hides it), the IDE's cover over a slid editor closes
        // the side pane, the arrow at the end of a scrolling row brings the
        // rest in.
        bool expected = false;
        if (hit && (hit->objectName() == QLatin1String("coverButton")
                    || hit->objectName().startsWith(QLatin1String("scrollEdgeHint"))))
            expected = true;
        for (QWidget* h = hit; h && !expected; h = h->parentWidget())
            expected = h->inherits("CMBProgressHUD");
        if (expected)
            continue;
        covered << QStringLiteral("%1 \"%2\" at %3,%4 under %5 \"%6\"")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(shown.center().x())
                       .arg(shown.center().y())
                       .arg(hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"),
                            hit ? hit->objectName() : QString());
    }
    return covered;
}

// The floating button, once a resting one has moved clear of controls
// that came a turn after it.
inline HSCButton* settledFloatingButton()
{
    const QPointer<HSCButton> held(HSCButton::getHscButtonOnly());
    if (held && held->isResting()) {
        EXPECT_TRUE(testsupport::waitFor([&] { return !held || held->pos() == held->restPlace(); }));
    }
    return held;
}

// The lists and texts of the page the floating button shows on, that it
// lies over: each is scrolled to its end with the wheel, as far as it goes,
// and its last row or line (the whole width) must then lie clear of the
// button. Each fault as the view's class, name and the two places.
inline QStringList endsUnderFloatingButton(QWidget* window)
{
    QStringList faults;
    HSCButton* button = settledFloatingButton();
    QWidget* page = button ? button->parentWidget() : nullptr;
    if (!page || !button->isVisible() || window->childAt(windowPoint(button, button->rect().center())) != button)
        return faults;
    const QRect floating(windowPoint(button, QPoint(0, 0)), button->size());
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>()) {
        auto* text = qobject_cast<QPlainTextEdit*>(area);
        auto* list = qobject_cast<QAbstractItemView*>(area);
        if (!area->isVisible() || (!text && !list))
            continue;
        QWidget* port = area->viewport();
        QRect shown(windowPoint(port, QPoint(0, 0)), port->size());
        for (QWidget* a = port->parentWidget(); a && a != window; a = a->parentWidget())
            shown &= QRect(windowPoint(a, QPoint(0, 0)), a->size());
        if (!shown.intersects(floating))
            continue;
        // The wheel where the view shows and the button is not.
        QPoint at = shown.center();
        if (floating.contains(at))
            at = QPoint(shown.center().x(), shown.top() + 8);
        QWidget* hit = window->childAt(at);
        if (hit != port && !port->isAncestorOf(hit))
            continue;
        QScrollBar* bar = area->verticalScrollBar();
        for (int turns = 0; turns < 10000 && bar->value() < bar->maximum(); ++turns) {
            const int before = bar->value();
            wheelAt(window, at, -3);
            if (bar->value() == before)
                break;
        }
        QApplication::processEvents();
        QRect last;
        if (text) {
            QTextCursor end(text->document());
            end.movePosition(QTextCursor::End);
            last = text->cursorRect(end);
        } else if (list->model() && list->model()->rowCount(list->rootIndex()) > 0) {
            const int column = qobject_cast<QListView*>(list) ? qobject_cast<QListView*>(list)->modelColumn() : 0;
            last = list->visualRect(
                list->model()->index(list->model()->rowCount(list->rootIndex()) - 1, column, list->rootIndex()));
        }
        if (last.isEmpty())
            continue;
        const QRect line = QRect(windowPoint(port, QPoint(0, last.top())), QSize(port->width(), last.height())) & shown;
        if (line.intersects(floating))
            faults << QStringLiteral("the end of %1 \"%2\" at %3,%4 %5x%6 under the floating button at %7,%8")
                          .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName())
                          .arg(line.x())
                          .arg(line.y())
                          .arg(line.width())
                          .arg(line.height())
                          .arg(floating.x())
                          .arg(floating.y());
    }
    return faults;
}

// What the floating button lies over of the controls a user sees: buttons,
// fields, sliders, bars, the pictures and accessories of list rows, the
// tiles of a grid. Each as its kind, name and place.
inline QStringList controlsUnderFloatingButton(QWidget* window)
{
    QStringList faults;
    HSCButton* button = settledFloatingButton();
    if (!button || !button->isVisible() || button->window() != window
        || window->childAt(windowPoint(button, button->rect().center())) != button)
        return faults;
    const QRect floating(windowPoint(button, QPoint(0, 0)), button->size());
    // What the window shows at a point with the button out of the way.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    auto shows = [&](QWidget* w, const QRect& part) {
        const QRect both = part & floating;
        if (both.width() < 3 || both.height() < 3)
            return false;
        for (const QPoint& p : {both.center(), both.topLeft() + QPoint(1, 1), both.bottomRight() - QPoint(1, 1),
                                QPoint(both.left() + 1, both.bottom() - 1), QPoint(both.right() - 1, both.top() + 1)}) {
            QWidget* hit = window->childAt(p);
            if (hit == w || w->isAncestorOf(hit))
                return true;
        }
        return false;
    };
    auto fault = [&](QWidget* w, const QString& what, const QRect& r) {
        faults << QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7 under the floating button at %8,%9")
                      .arg(what, QString::fromLatin1(w->metaObject()->className()), w->objectName())
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height())
                      .arg(floating.x())
                      .arg(floating.y());
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w == button || button->isAncestorOf(w) || !w->isVisible() || !w->isEnabled()
            || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect r(windowPoint(w, QPoint(0, 0)), w->size());
        if (!r.intersects(floating))
            continue;
        // A button over most of the page is a surface tapped anywhere (a
        // player's cover): a part of it hides nothing.
        const QSize page = button->parentWidget()->size();
        if (qobject_cast<QAbstractButton*>(w) && qint64(r.width()) * r.height() > qint64(page.width()) * page.height() / 2)
            continue;
        if (auto* table = qobject_cast<platform::TableView*>(w)) {
            // Its rows' pictures and accessories.
            QWidget* port = table->viewport();
            for (int s = 0; s < table->numberOfSections(); ++s) {
                for (int row = 0; row < table->numberOfRowsInSection(s); ++row) {
                    const QRect rowRect = table->rectForRowAtIndexPath({s, row});
                    if (rowRect.bottom() < 0 || rowRect.top() > port->height())
                        continue;
                    const QRect grip = table->moveHandleRectForRowAtIndexPath({s, row});
                    QList<QRect> parts{table->imageRectForRowAtIndexPath({s, row}), grip};
                    const platform::TableViewCell cell = table->cellForRowAtIndexPath({s, row});
                    const int right = grip.isEmpty() ? rowRect.right() : grip.left() - 1;
                    if (cell.accessory != platform::TableViewCell::Accessory::None || !cell.accessoryImage.isNull())
                        parts << QRect(right - 52, rowRect.top(), 53, rowRect.height());
                    for (const QRect& part : std::as_const(parts)) {
                        const QRect at(windowPoint(port, part.topLeft()), part.size());
                        if (!part.isEmpty() && shows(port, at))
                            fault(w, QStringLiteral("row %1.%2 of").arg(s).arg(row), at);
                    }
                }
            }
        } else if (auto* grid = qobject_cast<QListView*>(w); grid && grid->viewMode() == QListView::IconMode) {
            QWidget* port = grid->viewport();
            const QAbstractItemModel* model = grid->model();
            for (int row = 0; model && row < model->rowCount(grid->rootIndex()); ++row) {
                const QRect item = grid->visualRect(model->index(row, grid->modelColumn(), grid->rootIndex()));
                const QRect at(windowPoint(port, item.topLeft()), item.size());
                if (!item.isEmpty() && shows(port, at))
                    fault(w, QStringLiteral("tile %1 of").arg(row), at);
            }
        } else if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                    || qobject_cast<QAbstractSlider*>(w) || w->inherits("platform::NavigationBar")
                    || w->inherits("platform::Toolbar") || w->inherits("platform::TabBar"))
                   && shows(w, r)) {
            fault(w, QStringLiteral("control"), r);
        }
    }
    button->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    return faults;
}

// The buttons on the screen that show no word and have no tip saying what
// they do (a switch is named by its row).
inline QStringList silentButtons(platform::Window* window)
{
    QStringList silent;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || b->visibleRegion().isEmpty() || b->inherits("platform::Switch"))
            continue;
        const auto* pb = qobject_cast<platform::Button*>(b);
        const QString words = (pb ? pb->title() : b->text()).trimmed();
        if (!words.isEmpty() || !b->toolTip().trimmed().isEmpty())
            continue;
        const QPoint at = b->mapTo(window, b->rect().center());
        if (window->childAt(at) != b && !b->isAncestorOf(window->childAt(at)))
            continue;
        silent << QStringLiteral("%1 \"%2\" at %3,%4 says nothing")
                      .arg(QString::fromLatin1(b->metaObject()->className()), b->objectName())
                      .arg(at.x())
                      .arg(at.y());
    }
    return silent;
}

// What lies over the page's controls and what the floating button keeps
// from scrolling clear of it, one fault a line.
inline std::string pageFaults(platform::Window* window)
{
    return (coveredControls(window) + controlsUnderFloatingButton(window) + endsUnderFloatingButton(window)
            + silentButtons(window))
        .join(QLatin1Char('\n'))
        .toStdString();
}

// Closes the share sheet and every page over the main tab bar, one at a
// time from the top, and pops the given tab's stack to its root; false
// when something does not go.
inline bool closeAllOverTheMain(platform::Window* window, platform::ViewController* tab = nullptr)
{
    if (platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet())
        sheet->cancel();
    platform::ViewController* main = CControllerManager::getMainController();
    auto top = [window] { return platform::ViewController::presentationChain(window).last(); };
    while (top() != main) {
        platform::ViewController* shown = top();
        if (!shown->presentingViewController())
            return false;
        shown->presentingViewController()->dismissViewControllerAnimated(false);
        if (!waitFor([&] { return top() != shown && !window->isInTransition(); }))
            return false;
    }
    if (tab && tab->navigationController())
        tab->navigationController()->popToRootViewControllerAnimated(false);
    return waitFor([window] { return !window->isInTransition() && !platform::ShareSheet::visibleSheet(); });
}

} // namespace testsupport
