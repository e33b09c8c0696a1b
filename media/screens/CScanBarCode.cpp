/*
 * Shows a text on a page with a menu to copy it, share it or scan again, and also holds the
 * process-wide receiver that opens such a page after a scan. The page keeps the text in m_Results,
 * so it can be set before the view exists. A scan started from the menu reports back to the same
 * page, which swaps its text. The shared receiver instead notes the text and the presenting
 * screen, closes the scanner, and after 100 ms presents a new page from that screen.
 */
#include "media/screens/CScanBarCode.h"

#include "appearance/CPopupPanelRightView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CUseOpForScanCode.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/ViewController.h"

#include <QPlainTextEdit>

namespace {

QString resultText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The order here is the order of the menu rows, and buttonClickIndex switches on the same
// positions: 0 copies, 1 shares, 2 scans again. Change both together.
const char* const kScanResultMenuKeys[] = {"copyContents", "sharecontent", "scanBarCode"};

} // namespace

CScanBarCode::CScanBarCode(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent) {}

CScanBarCode* CScanBarCode::createScanBarCode()
{
    return new CScanBarCode(CFunction::changeNibName(QStringLiteral("CScanBarCode")));
}

// May be called before loadView: the text then waits in m_Results until viewDidLoad puts it in the
// view.
void CScanBarCode::setResultsToDisplay(const QString& text)
{
    m_Results = text;
    if (m_TextView)
        m_TextView->setPlainText(text);
}

void CScanBarCode::loadView()
{
    CBaseViewController::loadView();
    // Plain text: a scanned code is outside input and is never read as markup.
    m_TextView = new QPlainTextEdit(m_ContentViewForAllInterface());
    m_TextView->setObjectName(QStringLiteral("m_ResultTextView"));
    m_BarItem = new platform::BarButtonItem(this);
}

void CScanBarCode::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(resultText("scanBarCode"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_BarItem, QStringLiteral("▼"), [this] { downButtonClick(); });
    m_NavigationItem()->setRightBarButtonItem(m_BarItem);
    CSkinManager::changeTextViewToNormal(m_TextView);
    QPalette palette = m_TextView->palette();
    palette.setColor(QPalette::Text, CSkinManager::getSkinManager()->textColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    m_TextView->setPalette(palette);
    m_TextView->setPlainText(m_Results);
}

void CScanBarCode::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    m_TextView->setGeometry(content->rect().adjusted(10, 10, -10, -10));
    if (m_Panel)
        m_Panel->setGeometry(view()->rect());
}

void CScanBarCode::downButtonClick()
{
    // m_Panel is overwritten below, so a panel still open has to be closed while the pointer to it
    // is held.
    closePopupPanelView();
    QStringList names;
    for (const char* key : kScanResultMenuKeys)
        names << resultText(key);
    m_Panel = CPopupPanelRightView::createPopupPanelRightView(names, this);
    // Giving a Qt widget a new parent hides it, so show() must come after this, and raise() then
    // puts the panel above the page's content.
    m_Panel->setParent(view());
    m_Panel->setGeometry(view()->rect());
    m_Panel->show();
    m_Panel->raise();
}

void CScanBarCode::buttonClickIndex(int index, platform::Button*)
{
    closePopupPanelView();
    // Read from the view and not from m_Results, so the actions use what the view holds at this
    // moment.
    const QString text = m_TextView->toPlainText();
    switch (index) {
    case 0:
        if (!text.isEmpty())
            CUseOpForPubFuncs::copyContents(text);
        break;
    case 1:
        CUseOpForPubFuncs::shareImage(QImage(), text, this);
        break;
    case 2:
        // The page is both the presenting screen and the delegate, so the new text arrives in
        // sysScanController below and no second page is opened.
        CUseOpForScanCode::scanCodeIos7(this, this);
        break;
    default:
        break;
    }
}

void CScanBarCode::closePopupPanelView()
{
    CPopupPanelRightView::closeHeld(m_Panel);
}

void CScanBarCode::sysScanController(CBaseViewController* scanner, const QString& didScanResult)
{
    setResultsToDisplay(didScanResult);
    scanner->gotoBack();
}

CScanBarCodeNormalDel* CScanBarCodeNormalDel::createScanBarCodeNormalDel()
{
    static CScanBarCodeNormalDel* shared = nullptr;
    if (!shared)
        shared = new CScanBarCodeNormalDel;
    return shared;
}

void CScanBarCodeNormalDel::clearScanBarCodeNormalDel()
{
    // The shared object lives while the process runs; nothing to release.
}

void CScanBarCodeNormalDel::sysScanController(CBaseViewController* scanner, const QString& didScanResult)
{
    getvalue = didScanResult;
    // Taken before gotoBack(), because the link to the presenting screen belongs to a scanner that
    // is still presented.
    presentViewController = scanner->presentingViewController();
    scanner->gotoBack();
    platform::MainThread::after(this, 100, [this] { showScanResult(); }, QStringLiteral("showScanResult"));
}

void CScanBarCodeNormalDel::showScanResult()
{
    // The QPointer turns null if the screen was destroyed during the 100 ms wait, and then no page
    // is made.
    if (!getvalue.isEmpty() && presentViewController) {
        CScanBarCode* page = CScanBarCode::createScanBarCode();
        page->setResultsToDisplay(getvalue);
        presentViewController->presentViewController(page, false);
    }
    getvalue.clear();
    presentViewController = nullptr;
}
