/*
 * Joins two widgets that live under different parents into one tab: the strip item with its title
 * and close buttons, and the web view in the content area. Presses, drags, close requests and load
 * progress go out to the delegate, while select and deselect change only this tab's colour and its
 * view's visibility. The view can go before the tab does, so it is held by a guarded pointer that
 * is checked before later use, and the destructor has to dispose of it explicitly.
 */
#include "readers/screens/CWebTab.h"

#include "appearance/CSkinManager.h"
#include "appearance/MoveButtonJustX.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "readers/screens/CWebPage.h"
#include "readers/screens/IMTWebView.h"
#include "readers/screens/TabDelegate.h"

namespace {
constexpr int kWebTabCloseWidth = 18;
constexpr int kWebTabHeight = 34;

QFont webTabFont(int pointSize)
{
    QFont f = CSkinManager::getSkinManager()->font();
    f.setPointSizeF(pointSize);
    return f;
}
} // namespace

int CWebTab::tabWidth()
{
    return platform::Device::isPad() ? 150 : 100;
}

QRect CWebTab::tabFrame(int index)
{
    // Tabs adjoin without a gap after a start offset of 2: on a phone, index 2 gives x = 2 * 100 +
    // 2 = 202.
    return QRect(index * tabWidth() + 2, 2, tabWidth(), kWebTabHeight);
}

QSize CWebTab::contentSize(int count)
{
    return QSize(count * tabWidth() + 5, 23);
}

CWebTab* CWebTab::createOneTab(const QRect& frame, const QRect& webViewFrame, QWidget* webViewParent,
                               TabDelegate* tabDelegate, QWidget* gestView)
{
    // The tab is made without a parent, so the caller has to put it into the strip. The delegate
    // is set only after construction, which is one reason for the null checks before it is called.
    auto* tab = new CWebTab(frame, webViewFrame, webViewParent, gestView);
    tab->m_Delegate = tabDelegate;
    return tab;
}

CWebTab::CWebTab(const QRect& frame, const QRect& webViewFrame, QWidget* webViewParent, QWidget* gestView)
{
    setObjectName(QStringLiteral("webTab"));
    setGeometry(frame);
    m_TabButton = new MoveButtonJustX(this);
    m_TabButton->setObjectName(QStringLiteral("tabButton"));
    m_TabButton->setGeometry(rect());
    m_TabButton->setContentInsets(QMargins(4, 0, 15, 0));
    m_TabButton->setTitleElideMode(Qt::ElideRight);
    m_TabButton->setTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("newtab")));
    // Dragged sideways it moves the tab, with the screen's gestures off; a
    // press selects the tab.
    m_TabButton->setGestView(gestView, this, this);
    connect(m_TabButton, &QAbstractButton::pressed, this, [this] { selectTab(); });

    // Created after the title button, so it is stacked above it and a click on the right 18 pixels
    // closes the tab instead of selecting it.
    m_CloseButton = new platform::Button(this);
    m_CloseButton->setObjectName(QStringLiteral("closeButton"));
    m_CloseButton->setGeometry(frame.width() - kWebTabCloseWidth, 0, kWebTabCloseWidth, frame.height());
    m_CloseButton->setTitle(QStringLiteral("×"));
    m_CloseButton->setContentInsets(QMargins(5, 0, 0, 3));
    m_CloseButton->setShowsTouchWhenHighlighted(true);
    connect(m_CloseButton, &QAbstractButton::clicked, this, [this] { removeTab(); });
    changeTextColor();

    m_WebView = new IMTWebView(webViewParent);
    m_WebView->setGeometry(webViewFrame);
    // Stays hidden until select() shows it, so a tab can be created and load behind the current
    // one.
    m_WebView->hide();
    CWebPage* page = m_WebView->webPage();
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_Loading = true; });
    connect(page, &QWebEnginePage::loadFinished, this, [this] { m_Loading = false; });
    // Progress is passed on whether or not this tab is the current one, turned from percent into a
    // fraction: 45 becomes 0.45.
    connect(page, &QWebEnginePage::loadProgress, this, [this](int percent) {
        if (m_Delegate)
            m_Delegate->changProgressView(percent / 100.0);
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) { setTitle(title); });
}

CWebTab::~CWebTab()
{
    // The view's own parent may have deleted it already; then there is nothing left to take down.
    if (!m_WebView)
        return;
    // The view may outlive the tab while a dialog ends, so its signals are cut first; a late title
    // or progress signal would otherwise reach a tab being destroyed.
    m_WebView->disconnect(this);
    m_WebView->webPage()->disconnect(this);
    // A page waiting for its dialog's answer goes once the wait is over.
    IMTWebView* view = m_WebView.data();
    // Ends an open dialog as cancelled and keeps new ones from opening. With no dialog open the
    // next line's job runs at once; otherwise it waits, and it captures the plain pointer because
    // the tab and its members are gone by then.
    view->webPage()->stopDialogs();
    view->webPage()->afterDialog([view] { view->deleteLater(); });
}

void CWebTab::applyBackground()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    m_TabButton->setBackgroundColor(m_Current ? skin->clickDownTextColor() : skin->borderColor());
}

void CWebTab::changeTextColor()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    m_TabButton->setBorder(1, skin->clickTextColor(), 5);
    applyBackground();
    // Title and cross stay readable on the tab's band, chosen or not.
    m_TabButton->setTitleColor(skin->readableOnBands(skin->textColor(), {skin->clickDownTextColor(), skin->borderColor()}));
    m_TabButton->setFont(webTabFont(12));
    m_CloseButton->setTitleColor(
        skin->readableOnBands(skin->clickTextColor(), {skin->clickDownTextColor(), skin->borderColor()}));
    m_CloseButton->setFont(webTabFont(12));
    if (m_WebView)
        m_WebView->applyGround();
}

// Does not touch the tab selected before; whoever calls this also has to deselect that one.
void CWebTab::select()
{
    m_Current = true;
    applyBackground();
    if (m_WebView) {
        m_WebView->show();
        m_WebView->raise();
    }
}

void CWebTab::deselect()
{
    m_Current = false;
    applyBackground();
    if (m_WebView)
        m_WebView->hide();
}

QString CWebTab::getTitle() const
{
    return m_TabButton->title();
}

void CWebTab::setTitle(const QString& title)
{
    m_TabButton->setTitle(title);
    m_TabButton->setToolTip(title);
}

void CWebTab::incrementOffset()
{
    // One step on the grid of tabFrame: on a phone a tab at x = 202 goes to 102, the place of
    // index 1.
    move(x() - tabWidth(), y());
}

void CWebTab::selectTab()
{
    if (m_Delegate)
        m_Delegate->selectTab(this);
}

void CWebTab::removeTab()
{
    if (m_WebView) {
        // From here on title and progress changes no longer arrive, and isLoading() keeps its last
        // value.
        m_WebView->webPage()->disconnect(this);
        m_WebView->hide();
    }
    if (m_Delegate)
        m_Delegate->closeTab(this);
}

void CWebTab::moveButtonMoved(MoveButton*)
{
    // Keeps the dragged tab drawn above the neighbours it passes over.
    raise();
    if (m_Delegate)
        m_Delegate->tabMoved(this);
}

void CWebTab::moveButtonMoveEnd(MoveButton*)
{
    if (m_Delegate)
        m_Delegate->tabMovedEnd(this);
}
