/*
 * Shows a CHM document in a web view, with a toolbar, a zoom control and a control for contents
 * and index. createHMBrowserController opens the document first, because the constructor takes the
 * shared current one. A path becomes a URL in composeURL, loadURL starts the load, and
 * onLoadFinished records the path and finds its contents item. Contents and index become ready in
 * their own time and are announced by notification; m_NeedResetCurrentItem marks a lookup that
 * still waits for them. Back and forward follow the web history, page up and page down the
 * contents.
 */
#include "readers/screens/CHMBrowserController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/MyToolBar.h"
#include "console/screens/CUseTextPopView.h"
#include "editor/text/CInputAccessoryDock.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/NotificationCenter.h"
#include "readers/engine/CHMDocument.h"
#include "readers/screens/CHMWebPage.h"
#include "readers/screens/CWebViewController.h"
#include "readers/screens/DocumentSettingController.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/IndexController.h"
#include "readers/screens/MyURLSchemeHandler.h"
#include "readers/screens/TableOfContentController.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>

namespace {

QString chmText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

QImage chmImage(const char* name)
{
    return CImageManager::getOrCreatePubImage(QString::fromLatin1(name), true);
}

// The bar's height without the bottom safe area. It is also what the panel leaves free while no
// keyboard has reported.
constexpr int kChmToolBarHeight = 44;

} // namespace

CHMBrowserController::CHMBrowserController(QObject* parent)
    : CBaseViewController(CFunction::changeNibName(QStringLiteral("CHMBrowser")), parent),
      m_Document(CHMDocument::sharedCurrentDocument())
{
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // A page may finish loading before the contents are ready. onLoadFinished then sets the flag,
    // and the lookup it put off runs here with the path it stored. Both update methods return
    // early while the views they need are missing, so the notification may come before the view is
    // loaded.
    center.addObserver(this, QString::fromLatin1(CHMDocument::kTocReady), [this](const QVariantMap&) {
        if (m_NeedResetCurrentItem && m_WebView)
            lookupCurrentItem(m_LastLoadedPath);
        updateTOCSegmentedControl();
        updateToolbarButtons();
    });
    center.addObserver(this, QString::fromLatin1(CHMDocument::kIdxReady),
                       [this](const QVariantMap&) { updateTOCSegmentedControl(); });
}

CHMBrowserController::~CHMBrowserController()
{
    // The observers capture a bare this, so they have to go before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

CHMBrowserController* CHMBrowserController::createHMBrowserController(const QString& fullPath)
{
    CHMDocument::OpenDocument(QFileInfo(fullPath).fileName(), fullPath);
    return new CHMBrowserController;
}

CHMDocument* CHMBrowserController::document() const
{
    return m_Document.get();
}

void CHMBrowserController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    // The web view and the message for an unreadable document both go into this widget, so they
    // share the area above the toolbar.
    m_WebBackView = new QWidget(content);
    m_WebBackView->setObjectName(QStringLiteral("webBackView"));
    m_ToolBar = new QWidget(content);
    m_ToolBar->setObjectName(QStringLiteral("toolBar"));
    m_ToolBar->setAutoFillBackground(true);
    auto button = [this](const char* name, void (CHMBrowserController::*action)()) {
        auto* b = new platform::Button(m_ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QAbstractButton::clicked, this, action);
        return b;
    };
    m_Back = button("backButton", &CHMBrowserController::goBack);
    m_Home = button("homeButton", &CHMBrowserController::goHome);
    m_Forward = button("forwardButton", &CHMBrowserController::goPrev);
    m_PageUp = button("pageupButton", &CHMBrowserController::goPrevPage);
    m_PageDown = button("pagedownButton", &CHMBrowserController::goNextPage);
    m_Set = button("setButton", &CHMBrowserController::openSettings);
    m_Fit = button("scaleToFitButton", &CHMBrowserController::toggleScaleToFit);
    m_LoadIndicatorView = new QProgressBar(content);
    m_LoadIndicatorView->setObjectName(QStringLiteral("loadIndicatorView"));
    // An empty range makes the bar show a busy animation instead of a percentage.
    m_LoadIndicatorView->setRange(0, 0);
    m_LoadIndicatorView->setTextVisible(false);
    m_LoadIndicatorView->hide();
}

void CHMBrowserController::skinToolBar()
{
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Back, chmImage("chmreaderleft.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Home, chmImage("chmreaderhome.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Forward, chmImage("chmreaderright.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_PageUp, chmImage("chmreaderup.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_PageDown, chmImage("chmreaderdown.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Set, chmImage("chmreaderoption.png"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(m_Fit, chmImage("chmreaderzoomtofit.png"));
    MyToolBar::didChangeBackImageForIOS7(m_ToolBar);
}

void CHMBrowserController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    skinToolBar();
    // The last argument is the tag by which touchUpInsideSegmentIndex tells this control (1) from
    // the contents and index control (2).
    m_ZoomControl = new CustomSegmentedControl(
        2, QSize(40, 30), {chmImage("chmreaderzoom-out.png"), chmImage("chmreaderzoom-in.png")}, this, 1);
    m_ZoomControl->setObjectName(QStringLiteral("zoomControl"));
    m_NavigationItem()->setTitleView(m_ZoomControl);

    auto* page = new CHMWebPage;
    m_WebView = new IMTWebView(page, m_WebBackView);
    m_WebView->setObjectName(QStringLiteral("webView"));
    IMTWebView::SelectionCommands commands;
    commands.runTitle = chmText("execute");
    commands.saveTitle = chmText("save");
    commands.run = [this] { showTheTextToSomeWhere(); };
    commands.save = [this] { doSaveTheSelectStrs(); };
    m_WebView->setSelectionCommands(commands);
    connect(m_WebView, &QWebEngineView::loadStarted, this, [this] {
        m_LoadIndicatorView->show();
        m_LoadIndicatorView->raise();
    });
    connect(m_WebView, &QWebEngineView::loadFinished, this, &CHMBrowserController::onLoadFinished);

    CHMDocument* doc = document();
    // An unreadable document gets a message in the page area, and the load below is skipped for
    // it.
    if (!doc || !doc->isReadable()) {
        m_Unreadable = new platform::Label(m_WebBackView);
        m_Unreadable->setObjectName(QStringLiteral("chmCannotRead"));
        m_Unreadable->setText(chmText("chmCannotRead"));
        m_Unreadable->setAlignment(Qt::AlignCenter);
        m_Unreadable->setNumberOfLines(0);
        CSkinManager::changeNormalLabelText(m_Unreadable);
    }
    updateToolbarButtons();
    // Reading goes on at the path onLoadFinished stored last; with none stored, the home page
    // opens. This has to follow the making of the web view, since loadURL does nothing without
    // one.
    if (doc && doc->isReadable()) {
        QString last = doc->getPreferenceForKey(QString::fromLatin1(CHMDocument::kLastPath)).toString();
        if (last.isEmpty())
            last = doc->homePath();
        loadPath(last);
    }
    // With contents and index ready, the control is built at once. Otherwise a busy bar holds its
    // place until a notification leads to updateTOCSegmentedControl, which swaps the two. The test
    // of m_RightBarControl keeps the busy bar from replacing a control that is there already.
    if (doc && doc->isTocIdxReady()) {
        setupTOCSegmentedControl();
        updateTOCSegmentedControl();
    } else if (!m_RightBarControl) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("tocSpinner"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(40, 8);
        m_RightItem = new platform::BarButtonItem(this);
        m_RightItem->setCustomView(spinner);
        m_NavigationItem()->setRightBarButtonItem(m_RightItem);
    }
    placeViews();
}

void CHMBrowserController::viewWillAppear(bool animated)
{
    CBaseViewController::viewWillAppear(animated);
    // The pages and the settings serve the reader in sight.
    CHMDocument::setCurrentDocument(m_Document);
    // Until a keyboard says otherwise, the panel keeps the toolbar clear.
    m_KeyBoardHeight = kChmToolBarHeight;
    auto follow = [this](const QVariantMap& info) {
        // The height is stored before the panel is told to change, so getShowViewFrame answers
        // with the new value by then.
        m_KeyBoardHeight = CInputAccessoryDock::coveredHeight(info, view());
        CUseTextPopView::changeFrameforUseText(this);
    };
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::Keyboard::kWillShowNotification, follow);
    center.addObserver(this, platform::Keyboard::kWillHideNotification, follow);
}

void CHMBrowserController::viewWillDisappear(bool animated)
{
    CBaseViewController::viewWillDisappear(animated);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Just the keyboard observers go here. Those for contents and index stay, so the buttons are
    // kept up to date while another page covers the reader.
    center.removeObserver(this, platform::Keyboard::kWillShowNotification);
    center.removeObserver(this, platform::Keyboard::kWillHideNotification);
}

QRect CHMBrowserController::getShowViewFrame()
{
    QRect frame = CGlobals::getGlobals()->getIOs7FullScreen();
    // With a frame 800 high, the toolbar's 44 leave 756 and a covered height of 300 leaves 500; a
    // covered height above 800 gives 0, not a negative height.
    frame.setHeight(qMax(0, frame.height() - m_KeyBoardHeight));
    return frame;
}

void CHMBrowserController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                     double duration)
{
    CBaseViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    skinToolBar();
    placeViews();
}

void CHMBrowserController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from)
{
    CBaseViewController::didRotateFromInterfaceOrientation(from);
    // The page lays itself out again for the new width.
    if (m_WebView && document() && document()->isReadable())
        m_WebView->reload();
}

void CHMBrowserController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    placeViews();
}

void CHMBrowserController::placeViews()
{
    QWidget* content = m_ContentViewForAllInterface();
    // Layout may be asked for before loadView has made the views. The web view and the message are
    // tested separately further down, because viewDidLoad makes them later than the toolbar.
    if (!content || !m_ToolBar)
        return;
    const int w = content->width();
    const int h = content->height();
    const int inset = int(CHardWare::safeAreaBottom());
    // The bar reaches down through the safe area, while its buttons stay in the upper 44 pixels.
    // With a height of 800 and an inset of 34, the bar starts at 722 and is 78 high, and the page
    // gets the 722 above it.
    const int barTop = qMax(0, h - kChmToolBarHeight - inset);
    m_ToolBar->setGeometry(0, barTop, w, kChmToolBarHeight + inset);
    const QList<platform::Button*> buttons{m_Back, m_Home, m_Forward, m_PageUp, m_PageDown, m_Set, m_Fit};
    // Seven equal slots, with a 40 pixel button centred in each. A width of 390 gives slots of 55
    // and a margin of 7, so the first button starts at 7 and the second at 62.
    const int slot = w / int(buttons.size());
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(i * slot + (slot - 40) / 2, 2, 40, kChmToolBarHeight - 4);
    m_WebBackView->setGeometry(0, 0, w, barTop);
    if (m_WebView)
        m_WebView->setGeometry(m_WebBackView->rect());
    if (m_Unreadable)
        m_Unreadable->setGeometry(m_WebBackView->rect().adjusted(20, 0, -20, 0));
    m_LoadIndicatorView->setGeometry(0, 0, w, 3);
}

QUrl CHMBrowserController::composeURL(const QString& path) const
{
    // A host of the reader's own file: its pages are served from it while
    // another reader shows.
    return MyURLSchemeHandler::composeURL(path, MyURLSchemeHandler::hostFor(m_Document));
}

void CHMBrowserController::loadPath(const QString& path)
{
    loadURL(composeURL(path));
}

void CHMBrowserController::loadURL(const QUrl& url)
{
    if (!m_WebView || !url.isValid())
        return;
    // A part of the page shown is no load: no bar for it.
    const bool samePage = url.hasFragment()
                          && url.adjusted(QUrl::RemoveFragment) == m_WebView->url().adjusted(QUrl::RemoveFragment);
    QWebEngineHttpRequest request(url);
    m_WebView->load(request);
    // The bar moves from the request on, not from the engine's start.
    if (!samePage) {
        m_LoadIndicatorView->show();
        m_LoadIndicatorView->raise();
    }
}

void CHMBrowserController::onLoadFinished(bool ok)
{
    m_LoadIndicatorView->hide();
    CHMDocument* doc = document();
    const QUrl url = m_WebView->url();
    // A failed load, or a page of another scheme, leaves the stored path and the current item as
    // they were, so the next opening returns to a page of the document.
    if (ok && doc && url.scheme() == QLatin1String(MyURLSchemeHandler::kScheme)) {
        // The page's path as shown, with its query and part.
        QString path = MyURLSchemeHandler::pathFromUrl(url);
        if (url.hasQuery())
            path += QLatin1Char('?') + url.query(QUrl::FullyDecoded);
        if (url.hasFragment())
            path += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
        m_LastLoadedPath = path;
        doc->setPreference(path, QString::fromLatin1(CHMDocument::kLastPath));
        if (doc->isTocReady())
            lookupCurrentItem(path);
        else
            m_NeedResetCurrentItem = true;
    }
    // These run after a failed load too: the zoom is the document's, and the history behind the
    // buttons may have changed.
    applyZoom();
    updateToolbarButtons();
    Q_EMIT pageFinished(ok);
}

void CHMBrowserController::lookupCurrentItem(const QString& path)
{
    CHMDocument* doc = document();
    // Everything is cleared first, so a path that is not in the contents leaves no item of an
    // earlier page behind, and page up and page down go off. m_CurrentTree is renewed along with
    // the item, which points into the contents.
    m_NeedResetCurrentItem = false;
    m_CurrentItem = nullptr;
    m_CurrentTree.reset();
    if (!doc || !doc->isTocReady())
        return;
    // The full path is tried first, so an entry for one part of a page wins over the entry for the
    // page. If there is none, a.htm?x=1#top is cut at the first mark and looked up as a.htm.
    CHMLinkItem* item = doc->itemForPath(path);
    if (!item) {
        const int cut = path.indexOf(QRegularExpression(QStringLiteral("[#?]")));
        if (cut >= 0)
            item = doc->itemForPath(path.left(cut));
    }
    m_CurrentItem = item;
    m_CurrentTree = doc->tocItems();
}

void CHMBrowserController::updateToolbarButtons()
{
    if (!m_Back)
        return; // the view is not made yet
    CHMDocument* doc = document();
    QWebEngineHistory* history = m_WebView ? m_WebView->history() : nullptr;
    m_Back->setEnabled(history && history->canGoBack());
    m_Forward->setEnabled(history && history->canGoForward());
    // The item counts just while no lookup is pending: after settingSaved it may come from
    // contents that are being replaced. The test also keeps a null item from reaching hasPrevPage
    // and hasNextPage.
    const bool ready = doc && doc->isTocReady() && m_CurrentItem && !m_NeedResetCurrentItem;
    m_PageUp->setEnabled(ready && doc->hasPrevPage(m_CurrentItem));
    m_PageDown->setEnabled(ready && doc->hasNextPage(m_CurrentItem));
    const bool readable = doc && doc->isReadable();
    m_Home->setEnabled(readable);
    m_Set->setEnabled(readable);
    m_Fit->setEnabled(readable);
}

void CHMBrowserController::setupTOCSegmentedControl()
{
    // The control is built once; notifications and saved settings may lead here again.
    if (m_RightBarControl)
        return;
    m_RightBarControl = new CustomSegmentedControl(
        2, QSize(40, 30), {chmImage("chmreadertoc.png"), chmImage("chmreaderidx.png")}, this, 2);
    m_RightBarControl->setObjectName(QStringLiteral("rightBarControl"));
    // The bar keeps a custom view at its fixed size.
    m_RightBarControl->setFixedSize(m_RightBarControl->size());
    // The control takes the spinner's place for good.
    platform::BarButtonItem* spinner = m_RightItem;
    m_RightItem = new platform::BarButtonItem(this);
    m_RightItem->setCustomView(m_RightBarControl);
    m_NavigationItem()->setRightBarButtonItem(m_RightItem);
    // The new item is in the bar before the old one goes, and deleteLater waits for the event
    // loop, so the bar is not left holding a deleted view.
    if (spinner) {
        if (QWidget* view = spinner->customView())
            view->deleteLater();
        spinner->deleteLater();
    }
}

void CHMBrowserController::updateTOCSegmentedControl()
{
    CHMDocument* doc = document();
    if (!doc || !m_ToolBar)
        return;
    // The control first appears when both lists are ready.
    if (doc->isTocIdxReady())
        setupTOCSegmentedControl();
    if (!m_RightBarControl)
        return;
    const QList<platform::Button*> segments = m_RightBarControl->buttons();
    // Once made, the control stays even if the lists are read again, so each segment goes by the
    // state of its own list: the first by the contents, the second by the index.
    segments.value(0)->setEnabled(doc->isTocReady() && doc->hasToc());
    segments.value(1)->setEnabled(doc->isIdxReady() && doc->hasIndexItems());
}

void CHMBrowserController::touchUpInsideSegmentIndex(long index, long tag)
{
    // The segment numbers follow the order of the images given to the two controls: zoom out then
    // in, contents then index.
    if (tag == 1)
        index == 1 ? zoomIn() : zoomOut();
    else if (tag == 2)
        index == 0 ? navToTOC() : navToIDX();
}

void CHMBrowserController::applyZoom()
{
    if (CHMDocument* doc = document(); doc && m_WebView)
        m_WebView->setZoomFactor(doc->zoomFactor());
}

void CHMBrowserController::zoomIn()
{
    if (CHMDocument* doc = document()) {
        // The document holds the zoom level, so it changes there first and applyZoom copies it to
        // the view. The reload ends in onLoadFinished, which applies it once more.
        doc->zoomIn();
        applyZoom();
        m_WebView->reload();
    }
}

void CHMBrowserController::zoomOut()
{
    if (CHMDocument* doc = document()) {
        doc->zoomOut();
        applyZoom();
        m_WebView->reload();
    }
}

void CHMBrowserController::goBack()
{
    if (m_WebView)
        m_WebView->back();
}

// Goes forward in the web history, the counterpart of goBack, whatever the name suggests. Moving
// by the contents is done by goPrevPage and goNextPage.
void CHMBrowserController::goPrev()
{
    if (m_WebView)
        m_WebView->forward();
}

void CHMBrowserController::goHome()
{
    if (CHMDocument* doc = document())
        loadPath(doc->homePath());
}

void CHMBrowserController::goPrevPage()
{
    CHMDocument* doc = document();
    // Without a current item or a page before it, nothing is loaded. m_CurrentItem is not moved
    // here: onLoadFinished looks it up when the new page has arrived, and goNextPage works the
    // same way.
    if (CHMLinkItem* item = doc && m_CurrentItem ? doc->prevPage(m_CurrentItem) : nullptr)
        loadPath(item->path());
}

void CHMBrowserController::goNextPage()
{
    CHMDocument* doc = document();
    if (CHMLinkItem* item = doc && m_CurrentItem ? doc->nextPage(m_CurrentItem) : nullptr)
        loadPath(item->path());
}

void CHMBrowserController::toggleScaleToFit()
{
    if (m_WebView)
        m_WebView->reload();
}

void CHMBrowserController::openSettings()
{
    CEffectManager::presentViewControllerEffect(DocumentSettingController::createDocumentSettingController(this),
                                                this);
}

void CHMBrowserController::navToTOC()
{
    CHMDocument* doc = document();
    if (!doc || !doc->hasToc())
        return;
    CEffectManager::presentViewControllerEffect(new TableOfContentController(this, doc->tocItems()), this);
}

void CHMBrowserController::navToIDX()
{
    CHMDocument* doc = document();
    if (!doc || !doc->isIdxReady() || !doc->indexItems())
        return;
    CEffectManager::presentViewControllerEffect(new IndexController(this, doc->indexItems()), this);
}

void CHMBrowserController::settingSaved()
{
    CHMDocument* doc = document();
    if (!doc)
        return;
    // The flag goes up before the contents are read again, so a notification sent during that call
    // already finds it set and looks the item up anew. Until then page up and page down stay off.
    m_NeedResetCurrentItem = true;
    doc->reloadTocIdx();
    updateTOCSegmentedControl();
    updateToolbarButtons();
    if (m_WebView)
        m_WebView->reload();
}

void CHMBrowserController::showTheTextToSomeWhere()
{
    if (!m_WebView)
        return;
    // The selected text comes through a callback, by which time the reader may be gone; the
    // guarded pointer is null then, where a captured this would dangle.
    QPointer<CHMBrowserController> self(this);
    m_WebView->getSelectedText([self](const QString& text) {
        if (self)
            CUseOpForPubFuncs::showTheTextToSomeWhere(text, self, QString());
    });
}

void CHMBrowserController::doSaveTheSelectStrs()
{
    if (!m_WebView)
        return;
    QPointer<CHMBrowserController> self(this);
    m_WebView->getSelectedText([self](const QString& text) {
        if (!self || text.isEmpty())
            return;
        // The text waits in m_SaveText until createFileWithFullPath is called with a path, so it
        // has to be stored before the saving starts.
        self->m_SaveText = text;
        CWebViewController::saveTextAsScript(self, self);
    });
}

void CHMBrowserController::createFileWithFullPath(const QString& fullPath)
{
    if (m_SaveText.isEmpty())
        return;
    // The text is dropped after a successful write and kept after a failed one, so another path
    // can be tried. Once it is dropped, a further call does nothing.
    if (CWebViewController::writeScript(fullPath, m_SaveText, this))
        m_SaveText.clear();
}

void CHMBrowserController::gotoBackDoSomething()
{
    CBaseViewController::gotoBackDoSomething();
    // Ends the reader's work without waiting for the destructor: its notifications stop here, and
    // a page still loading is halted. The removal in the destructor covers a reader that did not
    // come this way.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_WebView)
        m_WebView->stop();
}
