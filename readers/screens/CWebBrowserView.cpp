/*
 * Runs a tabbed web browser page: a head bar with an address field, a strip of tabs with their web
 * views, a progress line and a list of suggested addresses over the page. Typed text becomes a URL
 * or a notice, and a URL loads in the selected tab. Signals of that tab's page drive the bar and
 * the buttons; those of other tabs are dropped, and their state is read again on selection. The
 * first load is spread over several event-loop turns before the web area shows. Handlers on the
 * pages point back here, so they are cut before the tabs are destroyed.
 */
#include "readers/screens/CWebBrowserView.h"

#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CSkinManager.h"
#include "appearance/FPPopoverController.h"
#include "editor/text/DLIDEKeyboardView.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CNavigationController.h"
#include "foundation/ui/CUseOpForCheckWebMain.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "readers/screens/CUrlManager.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/CWebTab.h"
#include "readers/screens/CWebToPdf.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/ViewBookmarkViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWebEngineHistory>

namespace {

QString browserText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Returned by reference so that the setter writes the same static object startAddress reads; with
// nothing set, the address from CGlobals is used.
std::optional<QString>& startAddressOverride()
{
    static std::optional<QString> address;
    return address;
}

platform::Button* makeHeadButton(QWidget* parent, const char* name, const QString& title = QString())
{
    auto* b = new platform::Button(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setTitle(title);
    b->setShowsTouchWhenHighlighted(true);
    return b;
}

QImage headImage(const char* name)
{
    return CImageManager::getOrCreatePubColorImage(QString::fromLatin1(name), true);
}

constexpr int kHeadButton = 36;
constexpr int kProgressHeight = 2;
// What the suggestion list keeps clear of the page's edges.
constexpr int kListMargin = 4;

} // namespace

QString CWebBrowserView::startAddress()
{
    if (startAddressOverride())
        return *startAddressOverride();
    return CGlobals::getGlobals()->getWebUrlUseLanguage();
}

void CWebBrowserView::setStartAddressForTesting(const std::optional<QString>& address)
{
    startAddressOverride() = address;
}

QUrl CWebBrowserView::connectToFullPath(const QString& text)
{
    // Percent codes are decoded before the scheme is cut, so /tmp/a%20b.html behind the file
    // scheme names the file /tmp/a b.html. What is not an absolute path by then gives an empty
    // URL, which checkAndDoConnectToWhat takes as refused.
    QString path = QUrl::fromPercentEncoding(text.toUtf8());
    path.remove(QStringLiteral("file://"));
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QUrl();
    return QUrl::fromLocalFile(path);
}

QUrl CWebBrowserView::connectToUrl(const QString& text)
{
    // An address without a host counts as none: the empty URL returned for it makes
    // checkAndDoConnectToWhat show its notice instead of loading.
    const QUrl url(CFunction::changeUrlStr(text), QUrl::TolerantMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

QUrl CWebBrowserView::urlForAddress(const QString& text)
{
    // Only a leading slash or a lower-case file scheme leads to a local file; other text goes
    // through changeUrlStr and must end up with a host.
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("file://")))
        return connectToFullPath(text);
    return connectToUrl(text);
}

QUrl CWebBrowserView::productPageUrl()
{
    // The web site's page when the remote settings allow it, else the copy
    // shipped with the app.
    const QString web = CUseOpForCheckWebMain::getTheWebUrl();
    if (!web.isEmpty())
        return QUrl(web);
    return QUrl::fromLocalFile(CFunction::getAllAppFullPath(browserText("myproductsname")));
}

// Builds the widgets, then gives them colours and texts, then adds a blank tab and leaves the rest
// to a queued step. changeTextColor and changeLanguage reach into the head bar, the progress line
// and the suggestion list, so they have to come after those exist; adding a tab needs the strip
// and the web area.
CWebBrowserView::CWebBrowserView(CAnimationViewController* screen, QWidget* parent)
    : QWidget(parent), m_Screen(screen)
{
    setObjectName(QStringLiteral("webBrowser"));
    m_WebArea = new QWidget(this);
    m_WebArea->setObjectName(QStringLiteral("m_WebView"));

    m_HeadView = new QWidget(this);
    m_HeadView->setObjectName(QStringLiteral("m_HeadView"));
    m_BackButton = makeHeadButton(m_HeadView, "m_BackButton");
    m_NextButton = makeHeadButton(m_HeadView, "m_NextButton");
    m_BookButton = makeHeadButton(m_HeadView, "m_BookButton");
    m_FlushOrStopButton = makeHeadButton(m_HeadView, "m_FlushOrStopButton");
    m_ToPdfButton = makeHeadButton(m_HeadView, "toPdfButton");
    m_OtherButton = makeHeadButton(m_HeadView, "otherButton");
    m_BackButton->setEnabled(false);
    m_NextButton->setEnabled(false);
    connect(m_BackButton, &QAbstractButton::clicked, this, &CWebBrowserView::gotoPrivate);
    connect(m_NextButton, &QAbstractButton::clicked, this, &CWebBrowserView::gotoNext);
    connect(m_BookButton, &QAbstractButton::clicked, this, &CWebBrowserView::bookMark);
    // One action at a time: reload while idle, stop while loading.
    connect(m_FlushOrStopButton, &QAbstractButton::clicked, this, [this] { m_IsLoading ? stop() : flush(); });
    connect(m_ToPdfButton, &QAbstractButton::clicked, this, &CWebBrowserView::doWebToPdf);
    connect(m_OtherButton, &QAbstractButton::clicked, this, &CWebBrowserView::otherButtonDo);

    m_UrlTextField = new QLineEdit(m_HeadView);
    m_UrlTextField->setObjectName(QStringLiteral("m_UrlTextField"));
    m_UrlTextField->setClearButtonEnabled(true);
    m_UrlTextField->installEventFilter(this);
    DLIDEKeyboardView::attachToTextView(m_UrlTextField);
    connect(m_UrlTextField, &QLineEdit::textEdited, this, [this] { refreshSuggestions(); });
    connect(m_UrlTextField, &QLineEdit::cursorPositionChanged, this, [this] {
        // showAddress sets the text from code, which also moves the cursor; without the focus test
        // that would open the list while nobody is typing.
        if (m_UrlTextField->hasFocus())
            refreshSuggestions();
    });
    connect(m_UrlTextField, &QLineEdit::returnPressed, this, [this] {
        const QString text = m_UrlTextField->text();
        if (!text.isEmpty())
            checkAndDoConnectToWhat(text);
        closeSuggestions();
        m_UrlTextField->clearFocus();
    });

    m_TabsView = new QScrollArea(this);
    m_TabsView->setObjectName(QStringLiteral("tabsView"));
    m_TabsView->setFrameShape(QFrame::NoFrame);
    m_TabsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_TabsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps the size updateStripContent gives it; a resizable one would be fitted to the
    // viewport and leave nothing to scroll.
    m_TabsView->setWidgetResizable(false);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("tabsContent"));
    strip->resize(CWebTab::contentSize(0).width(), kStripHeight);
    m_TabsView->setWidget(strip);
    // The tabs lie on the screen's background (setWidget turns filling on).
    strip->setAutoFillBackground(false);
    m_TabsView->viewport()->setAutoFillBackground(false);
    m_AddTab = makeHeadButton(this, "addTab", QStringLiteral("+"));
    connect(m_AddTab, &QAbstractButton::clicked, this, &CWebBrowserView::addOneTab);

    m_ChromeBar = new QProgressBar(this);
    m_ChromeBar->setObjectName(QStringLiteral("m_ChromeBar"));
    m_ChromeBar->setRange(0, 1000);
    m_ChromeBar->setTextVisible(false);
    m_ChromeBar->hide();
    m_BorderLine = new QWidget(this);
    m_BorderLine->setObjectName(QStringLiteral("borderLine"));
    m_BorderLine->setAutoFillBackground(true);

    m_TableBackView = new QWidget(this);
    m_TableBackView->setObjectName(QStringLiteral("m_TableBackView"));
    m_TableBackView->setAutoFillBackground(true);
    QPalette dim = m_TableBackView->palette();
    dim.setColor(QPalette::Window, QColor(0, 0, 0, 128));
    m_TableBackView->setPalette(dim);
    m_TableBackView->installEventFilter(this);
    m_TableBackView->hide();
    m_TableView = new QListWidget(m_TableBackView);
    m_TableView->setObjectName(QStringLiteral("m_TableView"));
    m_TableView->setUniformItemSizes(true);
    m_TableView->setTextElideMode(Qt::ElideRight);
    // Taking the focus here would end editing in the address field on a mere press, before it is
    // known to be a choice or a drag.
    m_TableView->setFocusPolicy(Qt::NoFocus);
    m_TableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // An item view gets its mouse events on the viewport, so the drag handling has to listen there
    // and not on the list itself.
    m_TableView->viewport()->installEventFilter(this);
    connect(m_TableView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseSuggestion(m_TableView->row(item)); });

    changeTextColor();
    changeLanguage();
    // The web views show a turn of the event loop after the bars and the
    // tab: showing the first one makes the engine's widget for it.
    m_WebArea->hide();
    // The tab stays blank, so openSoon can still name the first page before the queued step runs.
    addTabWithAddress(std::nullopt);
    QTimer::singleShot(0, this, &CWebBrowserView::nextStartStep);
}

// Notes the first page to open instead of loading it at once. It queues nothing itself: the step
// queued by the constructor picks up the tab and the URL, so the call has to come before that step
// runs. An address that gives no URL goes the usual way and ends in a notice.
void CWebBrowserView::openSoon(const QString& address)
{
    showAddress(address);
    const QUrl url = urlForAddress(address);
    if (!url.isValid() || url.isEmpty()) {
        checkAndDoConnectToWhat(address);
        return;
    }
    m_StartTab = m_SelectedTab;
    m_StartUrl = url;
    // The bar moves from the request on.
    setLoadingState(true);
}

// Queues itself until nothing is left to start. With a first page noted it takes three turns: make
// the page's contents, start its load, show the web area. With none noted, the first turn shows
// the web area.
void CWebBrowserView::nextStartStep()
{
    // The first page's contents (the engine's own start of a page, about a
    // tenth of a second), then its load, each have a turn of their own
    // before the views show.
    if (m_StartTab && m_StartTab->webView() && !m_StartContentsMade) {
        m_StartContentsMade = true;
        // Asking a page's history makes the engine's contents for it.
        m_StartTab->webView()->history()->count();
        QTimer::singleShot(0, this, &CWebBrowserView::nextStartStep);
        return;
    }
    // The exchange empties m_StartTab before the load, so the next turn falls through to showing
    // the web area. It is also empty here if something else was opened in that tab meanwhile, and
    // then the noted URL is not loaded.
    if (const QPointer<CWebTab> tab = std::exchange(m_StartTab, nullptr); tab && tab->webView()) {
        tab->webView()->load(std::exchange(m_StartUrl, {}));
        QTimer::singleShot(0, this, &CWebBrowserView::nextStartStep);
        return;
    }
    m_WebArea->show();
}

CWebBrowserView::~CWebBrowserView()
{
    // No page calls back; a page that never loaded is not started now.
    for (CWebTab* t : std::as_const(m_Tabs)) {
        // The new-window handler and the signal connections capture this object, so they go before
        // the views do; otherwise a page could call into a half-destroyed browser.
        if (IMTWebView* view = t->webView()) {
            view->webPage()->stopDialogs();
            view->webPage()->setNewWindowHandler({});
            view->webPage()->disconnect(this);
        }
    }
    // The member list is emptied before the tabs are deleted, so code that runs during their
    // destruction finds no dying tab in it.
    const QList<CWebTab*> tabs = m_Tabs;
    m_Tabs.clear();
    qDeleteAll(tabs);
}

CWebTab* CWebBrowserView::selectedTab() const
{
    return m_SelectedTab.data();
}

IMTWebView* CWebBrowserView::selectedWebView() const
{
    // Null between the closing of the selected tab and the next selection, so callers test the
    // result.
    return m_SelectedTab ? m_SelectedTab->webView() : nullptr;
}

// ---- layout ---------------------------------------------------------------------

QRect CWebBrowserView::webViewFrame() const
{
    // Given in the web area's own coordinates, so it starts at 0, 0 wherever the area lies on the
    // page.
    return m_WebArea->rect();
}

void CWebBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutViews();
}

int CWebBrowserView::headHeight() const
{
    return width() < kOneRowWidth ? kHeadHeight + kFieldRowHeight : kHeadHeight;
}

void CWebBrowserView::layoutViews()
{
    // Places everything from the top down: head bar, tab strip, one-pixel line, web area. Each
    // part starts where the one above ends, so a change of headHeight moves all that follows.
    const int w = width();
    const int head = headHeight();
    m_HeadView->setGeometry(0, 0, w, head);
    const int y = (kHeadHeight - kHeadButton) / 2;
    int x = 4;
    for (platform::Button* b : {m_BackButton, m_NextButton, m_BookButton, m_FlushOrStopButton}) {
        b->setGeometry(x, y, kHeadButton, kHeadButton);
        x += kHeadButton + 2;
    }
    // Laid from the right edge inwards. With w = 800 the share button starts at 756 and the PDF
    // button at 716; the left loop has ended at x = 156, so a field in the same row starts at 160,
    // is 548 wide and stops 8 short of the PDF button.
    int right = w - 4;
    for (platform::Button* b : {m_OtherButton, m_ToPdfButton}) {
        right -= kHeadButton + 4;
        b->setGeometry(right, y, kHeadButton + 4, kHeadButton);
    }
    // Between the buttons where there is room for an address; on a narrow
    // page (a phone) in a row of its own under them.
    if (head > kHeadHeight)
        m_UrlTextField->setGeometry(6, kHeadHeight, w - 12, kHeadButton - 4);
    else
        m_UrlTextField->setGeometry(x + 4, y + 2, qMax(60, right - x - 12), kHeadButton - 4);
    const int stripY = head;
    m_AddTab->setGeometry(w - kHeadButton - 4, stripY + 1, kHeadButton, kStripHeight - 2);
    m_TabsView->setGeometry(0, stripY, qMax(0, w - kHeadButton - 8), kStripHeight);
    m_BorderLine->setGeometry(0, stripY + kStripHeight, w, 1);
    // The bar is two pixels high and starts on the one-pixel line, so it covers the top pixel row
    // of the web area; that is why it is raised at the end.
    m_ChromeBar->setGeometry(0, stripY + kStripHeight, w, kProgressHeight);
    const int top = stripY + kStripHeight + 1;
    m_WebArea->setGeometry(0, top, w, qMax(0, height() - top));
    for (CWebTab* t : m_Tabs)
        if (t->webView())
            t->webView()->setGeometry(webViewFrame());
    // The dimmed area starts under the head bar, which leaves the field usable while the list is
    // open. The list is placed after it, since its limits come from this rectangle and from the
    // field's geometry.
    m_TableBackView->setGeometry(0, head, w, qMax(0, height() - head));
    placeSuggestionList();
    m_ChromeBar->raise();
}

void CWebBrowserView::placeSuggestionList()
{
    // The list starts under the address field and keeps its right edge;
    // it is as tall as its rows, and all of it lies inside the page.
    const QRect area = m_TableBackView->rect().adjusted(kListMargin, 0, -kListMargin, -kListMargin);
    // The field's x is used unchanged although the list has another parent: the head bar and the
    // dimmed area both start at the page's left edge.
    const int listX = m_UrlTextField->x();
    const int listRight = m_UrlTextField->geometry().right();
    const int minWidth = qMin(200, m_TableBackView->width() - 30);
    const int frame = 2 * m_TableView->frameWidth();
    // All rows have the same height, so the first one stands for the rest. With rows 50 high and
    // no frame, three rows make 150, and from eight rows on the height stays at 400 and the list
    // scrolls.
    const int rows = m_TableView->count() > 0 ? m_TableView->sizeHintForRow(0) * m_TableView->count() : 0;
    QRect list(listX, 0, listRight - listX + 1, qMin(rows + frame, 400));
    if (list.width() < minWidth) {
        list.setWidth(minWidth);
        // A field too narrow for a readable list no longer sets the right edge; the widened list
        // is set against the right side of the area instead.
        list.moveRight(area.right());
    }
    m_TableView->setGeometry(list & area);
}

void CWebBrowserView::updateStripContent()
{
    QWidget* content = m_TabsView->widget();
    // The content has to be as wide as all the tabs together, since the scroll range follows from
    // its width against the viewport's.
    content->resize(CWebTab::contentSize(int(m_Tabs.size())).width(), kStripHeight);
}

// ---- skin and language ----------------------------------------------------------------

void CWebBrowserView::changeTextColor()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor click = skin->clickTextColor();
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_BackButton, headImage("goback.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_NextButton, headImage("forward.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_BookButton, headImage("Bookmark.png"));
    // The icon follows the loading flag, so a change of skin during a load keeps the stop sign on
    // a button that stops.
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_FlushOrStopButton,
                                                              headImage(m_IsLoading ? "close.png" : "refresh.png"));
    CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(m_ToPdfButton, headImage("button/topdf.png"));
    CSkinManager::ChangeButtonToNormalBorderAndImage_andTempImage(m_OtherButton,
                                                                  headImage("button/share_normal_button.png"));
    for (platform::Button* b : {m_BackButton, m_NextButton, m_BookButton, m_FlushOrStopButton, m_ToPdfButton,
                                m_OtherButton})
        b->setTintColor(click);
    for (platform::Button* b : {m_ToPdfButton, m_OtherButton, m_AddTab}) {
        b->setTitleColor(click);
        b->setBorder(1, click, 5);
    }
    QPalette bar = m_ChromeBar->palette();
    bar.setColor(QPalette::Highlight, click);
    bar.setColor(QPalette::Base, skin->specialBackColor());
    m_ChromeBar->setPalette(bar);
    QPalette line = m_BorderLine->palette();
    line.setColor(QPalette::Window, skin->textNoMoreImportColor());
    m_BorderLine->setPalette(line);
    QPalette list = m_TableView->palette();
    list.setColor(QPalette::Base, skin->specialBackColor2());
    list.setColor(QPalette::Text, skin->textColor());
    m_TableView->setPalette(list);
    CSkinManager::changeTExtFieldToNormal(m_UrlTextField);
    for (CWebTab* t : m_Tabs)
        t->changeTextColor();
}

void CWebBrowserView::changeLanguage()
{
    m_UrlTextField->setPlaceholderText(browserText("pleaseEnterUrl"));
    m_BackButton->setToolTip(browserText("goBack"));
    m_BookButton->setToolTip(browserText("bookMark"));
}

// ---- addresses ------------------------------------------------------------------------

void CWebBrowserView::showAddress(const QString& text)
{
    m_UrlTextField->setText(text);
    // The start of a long address is what tells where it leads.
    if (!m_UrlTextField->hasFocus())
        m_UrlTextField->setCursorPosition(0);
}

void CWebBrowserView::loadURL(const QUrl& url)
{
    // An empty URL is ignored without a notice, unlike typed text, which checkAndDoConnectToWhat
    // answers with one.
    if (url.isEmpty() || !m_SelectedTab || !m_SelectedTab->webView())
        return;
    showAddress(url.toString(QUrl::FullyEncoded));
    loadInSelectedTab(url);
}

void CWebBrowserView::loadInSelectedTab(const QUrl& url)
{
    // What is opened in the tab now wins over a first page still to come.
    if (m_StartTab == m_SelectedTab)
        m_StartTab = nullptr;
    IMTWebView* view = m_SelectedTab->webView();
    // A part of the page shown is no load.
    const bool samePage = url.hasFragment()
                          && url.adjusted(QUrl::RemoveFragment) == view->url().adjusted(QUrl::RemoveFragment);
    // The comparison with the shown address is made before this call, since load may change what
    // url() returns. A jump from doc.html to doc.html#part differs only in the fragment; starting
    // the bar for it could leave the bar running with no end of load to stop it.
    view->load(url);
    // The bar moves from the request on: the engine's own start (and its
    // first page) can take a while before it says the load started.
    if (!samePage)
        setLoadingState(true);
}

void CWebBrowserView::checkAndDoConnectToWhat(const QString& text)
{
    const QUrl url = urlForAddress(text);
    if (!url.isValid() || url.isEmpty()) {
        // The notice quotes at most 200 characters, so a long pasted text does not fill it.
        CNotifyController::notify(browserText("webUrlRefused") + QStringLiteral(": ") + text.left(200));
        return;
    }
    if (m_SelectedTab && m_SelectedTab->webView())
        loadInSelectedTab(url);
}

CWebTab* CWebBrowserView::addTabWithAddress(const std::optional<QString>& address)
{
    // The address has three cases: none leaves the tab blank, an empty one opens the product page,
    // another one is loaded as given. The page is wired up before the tab is selected, and the
    // load comes last because loadURL works on the selected tab.
    const int index = int(m_Tabs.size());
    CWebTab* tab = CWebTab::createOneTab(CWebTab::tabFrame(index), webViewFrame(), m_WebArea, this, this);
    IMTWebView* view = tab->webView();
    CWebPage* page = view->webPage();
    page->setPresenter([this] { return static_cast<platform::ViewController*>(m_Screen.data()); });
    // A page that asks for a new window gets the page of a new, selected tab. No address is given
    // here because the engine sends the new page to its target itself.
    page->setNewWindowHandler([this]() -> CWebPage* {
        CWebTab* opened = addTabWithAddress(std::nullopt);
        return opened && opened->webView() ? opened->webView()->webPage() : nullptr;
    });
    IMTWebView::SelectionCommands commands;
    commands.runTitle = browserText("execute");
    commands.saveTitle = browserText("save");
    // Both commands read the selection of the selected tab when they run, not of the tab they were
    // set on.
    commands.run = [this] { showTheTextToSomeWhere(); };
    commands.save = [this] { doSaveTheSelectStrs(); };
    view->setSelectionCommands(commands);
    watchPage(tab);

    // Runs before the tab joins m_Tabs, so with the very first tab the list is still empty and
    // there is nothing to deselect.
    switchTabFrom(m_SelectedTab, tab);
    // A new parent hides a widget and moves it to 0, 0, so the geometry is set again and the tab
    // shown explicitly.
    tab->setParent(m_TabsView->widget());
    tab->setGeometry(CWebTab::tabFrame(index));
    tab->show();
    m_Tabs.append(tab);
    updateStripContent();
    // Scrolls to the end when the tabs are wider than the view, so that the new tab, which is the
    // last one, can be seen.
    const int contentWidth = m_TabsView->widget()->width();
    if (contentWidth > m_TabsView->viewport()->width())
        m_TabsView->horizontalScrollBar()->setValue(contentWidth - m_TabsView->viewport()->width());

    if (address) {
        const QUrl url = address->isEmpty() ? productPageUrl() : QUrl(*address);
        loadURL(url);
    }
    return tab;
}

void CWebBrowserView::watchPage(CWebTab* tab)
{
    // The guard turns null when the tab is deleted, and the comparison with the selected tab keeps
    // a background page from changing the bar or the field. This object is the receiver of the
    // connections, so page->disconnect(this) removes them all at once.
    CWebPage* page = tab->webView()->webPage();
    QPointer<CWebTab> guard(tab);
    connect(page, &QWebEnginePage::loadStarted, this, [this, guard] {
        if (guard && guard == m_SelectedTab)
            setLoadingState(true);
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, guard] {
        if (!guard || guard != m_SelectedTab)
            return;
        // The result of the load is not looked at: a failed or stopped load has to end the busy
        // bar as well.
        setLoadingState(false);
        // The page may have been redirected, so the field takes the address it ended on, unless
        // someone is typing there.
        const QUrl url = guard->webView()->url();
        if (!url.isEmpty() && !m_UrlTextField->hasFocus())
            showAddress(url.toString(QUrl::FullyEncoded));
        updateShareAndPdf();
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, guard] {
        if (guard && guard == m_SelectedTab)
            updateHistoryButtons();
    });
}

// ---- loading state -------------------------------------------------------------------

void CWebBrowserView::updateHistoryButtons()
{
    IMTWebView* view = selectedWebView();
    // A page never asked to show anything has no history, and asking would
    // make the engine's contents for it in this turn.
    const bool started = view && !view->url().isEmpty();
    m_BackButton->setEnabled(started && view->history()->canGoBack());
    m_NextButton->setEnabled(started && view->history()->canGoForward());
}

void CWebBrowserView::updateShareAndPdf()
{
    IMTWebView* view = selectedWebView();
    // A blank tab has no address, and so nothing to share or print; both buttons stay off until
    // its page has one.
    const bool hasUrl = view && !view->url().isEmpty();
    m_ToPdfButton->setEnabled(hasUrl);
    m_OtherButton->setEnabled(hasUrl);
}

void CWebBrowserView::setLoadingState(bool loading)
{
    // The flag, the icon and the bar change together here, because the reload button decides by
    // the flag whether a press stops or reloads.
    m_IsLoading = loading;
    updateHistoryButtons();
    // The template mode lets the button paint the icon in its tint colour, as changeTextColor set
    // it.
    m_FlushOrStopButton->setImage(platform::ImageRendering::withMode(headImage(loading ? "close.png" : "refresh.png"),
                                                                     platform::ImageRendering::Mode::Template));
    if (loading) {
        // Busy until the page tells how far it is.
        m_ChromeBar->setRange(0, 0);
        m_ChromeBar->show();
        m_ChromeBar->raise();
    } else {
        m_ChromeBar->hide();
    }
}

void CWebBrowserView::changProgressView(double progress)
{
    // Setting the range first ends the busy look that 0 to 0 gives. A progress of 0.25 becomes
    // 250; from 1 on the bar is emptied instead of being left full.
    m_ChromeBar->setRange(0, 1000);
    m_ChromeBar->setValue(progress >= 1 ? 0 : int(progress * 1000));
}

void CWebBrowserView::gotoPrivate()
{
    if (IMTWebView* view = selectedWebView())
        view->back();
}

void CWebBrowserView::gotoNext()
{
    if (IMTWebView* view = selectedWebView())
        view->forward();
}

void CWebBrowserView::flush()
{
    if (IMTWebView* view = selectedWebView())
        view->reload();
}

void CWebBrowserView::stop()
{
    // The button and the bar are not touched here; they change back when the page reports that its
    // load finished.
    if (IMTWebView* view = selectedWebView())
        view->stop();
}

void CWebBrowserView::addOneTab()
{
    // An empty address, not a missing one: the tab opens the product page. loadURL writes that
    // address into the field, so the field is cleared afterwards.
    addTabWithAddress(QString());
    m_UrlTextField->clear();
}

// ---- tabs -----------------------------------------------------------------------------

void CWebBrowserView::switchTabFrom(CWebTab* from, CWebTab* to)
{
    // Callers may pass no previous tab, as after closing the selected one.
    if (!m_Tabs.isEmpty() && from)
        from->deselect();
    to->select();
    m_SelectedTab = to;
    // The callback runs once m_SelectedTab is set, so it sees the new tab. While a tab is being
    // added, that tab is not yet in m_Tabs at this point.
    if (m_OnTabSwitched)
        m_OnTabSwitched();
    updateShareAndPdf();
}

void CWebBrowserView::selectTab(CWebTab* tab)
{
    // A closed tab lives on until its deferred deletion; this test keeps a late call from
    // selecting it.
    if (!m_Tabs.contains(tab))
        return;
    switchTabFrom(m_SelectedTab, tab);
    showAddress(tab->webView() ? tab->webView()->url().toString(QUrl::FullyEncoded) : QString());
    // The page's load signals were ignored while the tab lay in the background, so the bar and the
    // buttons are set from the tab's own state now.
    setLoadingState(tab->isLoading());
    m_TabsView->ensureWidgetVisible(tab, 0, 0);
}

void CWebBrowserView::closeTab(CWebTab* tab)
{
    const qsizetype index = m_Tabs.indexOf(tab);
    if (index < 0)
        return;
    // Tells the later tabs about the gap while the indexes still include the closed tab.
    for (qsizetype j = index + 1; j < m_Tabs.size(); ++j)
        m_Tabs[j]->incrementOffset();
    m_Tabs.removeAt(index);
    // With the selection emptied, switchTabFrom has no old tab to deselect and does not touch the
    // one being closed.
    if (m_SelectedTab == tab)
        m_SelectedTab = nullptr;
    tab->hide();
    // Deletion waits for the event loop, since the call may come from an event the tab itself is
    // still handling.
    tab->deleteLater();
    if (m_Tabs.isEmpty()) {
        // The browser is not left without a tab: closing the last one opens a fresh one, which
        // selects itself.
        addOneTab();
        return;
    }
    updateStripContent();
    // Closing the last of three tabs, index 2, leaves two, so min(2, 1) selects tab 1; closing an
    // earlier one selects the tab that took its place. This happens even when the closed tab was
    // not the selected one.
    selectTab(m_Tabs.at(qMin(index, m_Tabs.size() - 1)));
}

void CWebBrowserView::tabMoved(CWebTab* tab)
{
    // Called while a tab is dragged; it moves the tabs being passed, not the dragged one. With
    // tabs 100 wide side by side and centres at 49, 149 and 249, dragging the third until its
    // centre is 140 swaps it with the second, which moves 100 to the right; the first is not
    // passed.
    const int w = CWebTab::tabWidth();
    const int c = tab->geometry().center().x();
    const qsizetype i = m_Tabs.indexOf(tab);
    if (i < 0)
        return;
    const QRect slot = CWebTab::tabFrame(int(i));
    QScrollBar* bar = m_TabsView->horizontalScrollBar();
    if (c < slot.center().x()) {
        if (i == 0)
            return;
        // The dragged tab has left the visible part on this side, so the strip scrolls until the
        // slot before it comes into view.
        if (bar->value() > tab->x())
            m_TabsView->ensureVisible(CWebTab::tabFrame(int(i - 1)).x(), 0, 0, 0);
        // Walks on past the nearest neighbour, because a fast drag can pass several tabs between
        // two calls. The dragged tab stays at f + 1 as long as the swaps succeed one after
        // another.
        for (qsizetype f = i - 1; f >= 0; --f) {
            CWebTab* passed = m_Tabs[f];
            if (c < passed->geometry().center().x()) {
                m_Tabs.swapItemsAt(f + 1, f);
                passed->move(passed->x() + w, passed->y());
            }
        }
        return;
    }
    if (i == m_Tabs.size() - 1)
        return;
    if (bar->value() + m_TabsView->width() < tab->geometry().right())
        m_TabsView->ensureVisible(CWebTab::tabFrame(int(i + 1)).right(), 0, 0, 0);
    // The mirror of the leftward walk: d trails l by one, and after a swap the dragged tab sits at
    // l, which becomes the next d.
    for (qsizetype d = i, l = i + 1; l < m_Tabs.size(); d = l, ++l) {
        CWebTab* passed = m_Tabs[l];
        if (c > passed->geometry().center().x()) {
            m_Tabs.swapItemsAt(d, l);
            passed->move(passed->x() - w, passed->y());
        }
    }
}

void CWebBrowserView::tabMovedEnd(CWebTab* tab)
{
    const qsizetype i = m_Tabs.indexOf(tab);
    // During the drag only the order was kept up to date; now the tab snaps to the slot its index
    // gives it.
    if (i >= 0)
        tab->setGeometry(CWebTab::tabFrame(int(i)));
}

void CWebBrowserView::stopAllTabs()
{
    // Cuts the pages off as the destructor does, but stops their loads too and keeps the tabs.
    // Nothing here connects them again, so the bar and the buttons no longer follow these pages
    // afterwards.
    for (CWebTab* t : m_Tabs) {
        if (IMTWebView* view = t->webView()) {
            view->stop();
            view->webPage()->stopDialogs();
            view->webPage()->setNewWindowHandler({});
            view->webPage()->disconnect(this);
        }
    }
}

// ---- suggestions --------------------------------------------------------------------

bool CWebBrowserView::isSuggestionListOpen() const
{
    // isVisible also takes the parents into account, so this is false while the whole browser is
    // hidden.
    return m_TableBackView->isVisible();
}

void CWebBrowserView::openSuggestions()
{
    // The dimmed area has to lie above the web area and have its current size before the list is
    // filled; whether it shows at all is left to refreshSuggestions.
    m_TableBackView->raise();
    layoutViews();
    refreshSuggestions();
}

void CWebBrowserView::refreshSuggestions()
{
    // Only the text before the cursor is searched: with the cursor after the first two letters of
    // python, the search is for "py". With nothing before it, all the stored addresses are
    // suggested.
    const int cursor = m_UrlTextField->cursorPosition();
    const QString before = m_UrlTextField->text().left(cursor);
    // Rows and m_SearchValues keep the same order, so the row number alone is enough for
    // chooseSuggestion.
    m_SearchValues = CUrlManager::searchUrl(before);
    m_TableView->clear();
    // Tinted once for the whole list, not again for each row.
    const QIcon icon(QPixmap::fromImage(platform::ImageRendering::tinted(
        CImageManager::getOrCreatePubColorImage(QStringLiteral("node/tablepic.png"), true),
        CSkinManager::getSkinManager()->cellPointcolor())));
    for (const QString& s : m_SearchValues) {
        // Shown as plain text.
        auto* item = new QListWidgetItem(s, m_TableView);
        item->setForeground(CSkinManager::getSkinManager()->textColor());
        item->setIcon(icon);
        item->setSizeHint(QSize(0, platform::Device::isPad() ? 64 : 50));
    }
    // No box while there is nothing to suggest.
    placeSuggestionList();
    m_TableBackView->setVisible(!m_SearchValues.isEmpty());
}

void CWebBrowserView::chooseSuggestion(int row)
{
    // The list may have been refilled since the row was pressed, so a row outside it is dropped.
    if (row < 0 || row >= m_SearchValues.size())
        return;
    // A copy is needed: while the field has the focus, showAddress can move the cursor and so
    // refill m_SearchValues. For the same reason the list is closed last.
    const QString text = m_SearchValues.at(row);
    showAddress(text);
    checkAndDoConnectToWhat(text);
    m_UrlTextField->clearFocus();
    closeSuggestions();
}

void CWebBrowserView::closeSuggestions()
{
    m_SearchValues.clear();
    m_TableView->clear();
    m_TableBackView->hide();
}

void CWebBrowserView::clickOnTheClickView()
{
    // Gives up editing: what was typed is dropped and the page's address returns. The focus goes
    // first, so that setting the text does not open the list again and the address is shown from
    // its start.
    closeSuggestions();
    m_UrlTextField->clearFocus();
    if (IMTWebView* view = selectedWebView())
        showAddress(view->url().toString(QUrl::FullyEncoded));
}

// Watches the address field, the dimmed area and the list's viewport. Returning true swallows an
// event; focus events go on to the field, which still has to handle them itself.
bool CWebBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_UrlTextField && event->type() == QEvent::FocusIn) {
        // A mouse press that gave the focus is handled after FocusIn and would place the cursor,
        // undoing a selection made at once; the queued call runs after it.
        QMetaObject::invokeMethod(
            m_UrlTextField, [this] { m_UrlTextField->selectAll(); }, Qt::QueuedConnection);
        openSuggestions();
    } else if (watched == m_UrlTextField && event->type() == QEvent::FocusOut) {
        // Editing ended with the field emptied: it shows the page's address
        // again (not for a menu over the field or another window).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        IMTWebView* view = selectedWebView();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && view
            && m_UrlTextField->text().isEmpty() && m_SelectedTab && !m_SelectedTab->isLoading())
            showAddress(view->url().toString(QUrl::FullyEncoded));
    } else if (watched == m_UrlTextField && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape does the same as a press beside the list, and the field does not get the key.
        clickOnTheClickView();
        return true;
    } else if (watched == m_TableBackView && event->type() == QEvent::MouseButtonPress) {
        clickOnTheClickView();
        return true;
    } else if (m_TableView && watched == m_TableView->viewport()
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove
                   || event->type() == QEvent::MouseButtonRelease)) {
        return dragSuggestionList(static_cast<QMouseEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

// A drag on the suggestion list scrolls it and ends editing; it chooses no row.
bool CWebBrowserView::dragSuggestionList(QMouseEvent* event)
{
    // Returning false lets the list handle the event as usual, so a plain press and release still
    // choose a row. Once the pointer has moved far enough, the moves and the final release are
    // kept from it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) {
            // Kept in global coordinates together with the scroll offset at the press, so later
            // moves are measured from one fixed start.
            m_ListPressAt = event->globalPosition();
            m_ListPressOffset = m_TableView->verticalScrollBar()->value();
            m_ListDragging = false;
        }
        return false;
    case QEvent::MouseMove: {
        if (!(event->buttons() & Qt::LeftButton))
            return false;
        const QPointF moved = event->globalPosition() - m_ListPressAt;
        if (!m_ListDragging) {
            // Small movements within a press count as a click, up to the platform's drag distance.
            if (moved.manhattanLength() < QApplication::startDragDistance())
                return false;
            m_ListDragging = true;
            m_UrlTextField->clearFocus();
            // The row under the press lets go without being chosen.
            const QPointF away(-100000, -100000);
            // This release lies far outside the viewport, so it ends the press without hitting a
            // row. It passes through the event filter again, with m_ListDragging already true, and
            // is recognised there by its position.
            QMouseEvent letGo(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_TableView->viewport(), &letGo);
            m_TableView->clearSelection();
        }
        // Pressed at offset 120 and moved up by 30, moved.y() is -30 and the bar goes to 150, so
        // the content follows the pointer.
        m_TableView->verticalScrollBar()->setValue(m_ListPressOffset - qRound(moved.y()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // The release sent at the start of the drag must reach the list; without the test of its
        // position it would be swallowed and end the drag at once.
        if (!m_ListDragging || event->globalPosition().x() <= -100000)
            return false;
        // The real release is swallowed, so the list does not take the end of a drag for a click
        // on a row.
        m_ListDragging = false;
        return true;
    default:
        return false;
    }
}

// ---- selection ---------------------------------------------------------------------------

void CWebBrowserView::setSelectionHandlers(std::function<void(const QString&)> run,
                                          std::function<void(const QString&)> save)
{
    // An empty function switches its command off: both commands test their handler before asking
    // the page for its selection.
    m_RunSelection = std::move(run);
    m_SaveSelection = std::move(save);
}

void CWebBrowserView::showTheTextToSomeWhere()
{
    IMTWebView* view = selectedWebView();
    if (!view || !m_RunSelection)
        return;
    // The text arrives through a callback, by which time the browser may be gone or the handler
    // replaced, so both are tested again. An empty selection is passed on here, unlike in
    // doSaveTheSelectStrs.
    QPointer<CWebBrowserView> self(this);
    view->getSelectedText([self](const QString& text) {
        if (self && self->m_RunSelection)
            self->m_RunSelection(text);
    });
}

void CWebBrowserView::doSaveTheSelectStrs()
{
    IMTWebView* view = selectedWebView();
    if (!view || !m_SaveSelection)
        return;
    QPointer<CWebBrowserView> self(this);
    view->getSelectedText([self](const QString& text) {
        if (self && self->m_SaveSelection && !text.isEmpty())
            self->m_SaveSelection(text);
    });
}

// ---- bookmarks, PDF, share ------------------------------------------------------------

void CWebBrowserView::bookMark()
{
    // The pointer is set while a list is open, so a second press does not open another;
    // dismissViewBookmMarkViewController clears it.
    if (m_BookmarkList)
        return;
    IMTWebView* view = selectedWebView();
    auto* list = new ViewBookmarkViewController;
    list->setDelegate(this);
    QString name = m_SelectedTab ? m_SelectedTab->getTitle() : QString();
    // A page that could not be opened is named by its address, not by the
    // notice shown in its place.
    if (auto* page = view ? qobject_cast<CWebPage*>(view->page()) : nullptr; page && page->showsLoadFailure())
        name = view->url().toDisplayString(QUrl::RemoveUserInfo);
    list->setBookmark(name, view ? view->url() : QUrl());
    m_BookmarkList = list;
    // The pages of the stack carry their own bars.
    auto* nav = new CNavigationController(list);
    nav->setNavigationBarHidden(true);
    if (platform::Device::isPad()) {
        // The button sits in the head bar: the list hangs under it, at the
        // size it asks for.
        m_BookmarkPopoverController = FPPopoverController::createPopoverControlerAndShowForScreen(
            nav, QSizeF(ViewBookmarkViewController::kPopoverSize), FPPopoverView::ArrowVertical, m_BookButton, this);
        return;
    }
    CEffectManager::presentViewControllerEffect(nav, m_Screen);
}

void CWebBrowserView::openThisURL(const QUrl& url)
{
    loadURL(url);
}

void CWebBrowserView::dismissViewBookmMarkViewController(ViewBookmarkViewController* list)
{
    if (list == m_BookmarkList)
        m_BookmarkList = nullptr;
    // The member is cleared before dismissing, so a call that comes back here meanwhile does not
    // dismiss the same popover twice.
    if (QPointer<FPPopoverController> popover = m_BookmarkPopoverController) {
        m_BookmarkPopoverController = nullptr;
        popover->dismissPopoverAnimated(false);
        return;
    }
    // On a phone the stack around the list is what was presented; the list itself is used only
    // when it has no stack.
    platform::ViewController* shown = list && list->navigationController()
        ? static_cast<platform::ViewController*>(list->navigationController())
        : list;
    if (shown && shown->presentingViewController())
        CEffectManager::dismissViewControllerEffect(shown, shown->presentingViewController());
}

void CWebBrowserView::doWebToPdf()
{
    IMTWebView* view = selectedWebView();
    // A page still loading would give an unfinished PDF, so the press is ignored until the load
    // has ended.
    if (!view || view->url().isEmpty() || !m_SelectedTab || m_SelectedTab->isLoading())
        return;
    QString name = m_SelectedTab->getTitle();
    if (name.isEmpty())
        name = browserText("web");
    // The path is fixed before the work starts and captured by value, so a change of title or tab
    // meanwhile does not affect the file.
    const QString fullPath = CFunction::getSaveOtherFilesPath(CWebToPdf::fileNameForTitle(name));
    m_LastPdfPath = fullPath;
    QPointer<CWebBrowserView> self(this);
    CWebToPdf::webToPdfNormal(view->webPage(), fullPath, [self, fullPath](bool ok) {
        if (!self)
            return;
        if (!ok) {
            CNotifyController::notify(browserText("webPdfFailed"));
            // An empty path reports the failure, so a receiver of the signal hears about both
            // outcomes.
            Q_EMIT self->pdfSaved(QString());
            return;
        }
        // The signal goes out first; then the folder opens with the new file's name passed along.
        Q_EMIT self->pdfSaved(fullPath);
        CUseOpForPubFuncs::showFileSystem(QFileInfo(fullPath).absolutePath(), true, true, self->m_Screen,
                                          QFileInfo(fullPath).fileName());
    });
}

void CWebBrowserView::otherButtonDo()
{
    IMTWebView* view = selectedWebView();
    if (!view || view->url().isEmpty())
        return;
    // No picture goes along, only the page's address in its encoded form.
    CUseOpForPubFuncs::shareImage(QImage(), view->url().toString(QUrl::FullyEncoded), m_Screen, m_ToPdfButton, false);
}
