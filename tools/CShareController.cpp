/*
 * Offers a text and a picture for sending by mail, the text also by SMS, and opens the author's
 * contacts. The factories fill the public members after construction; the table rows and the mail
 * button read them when pressed. loadView creates a panel of contact buttons and hides those
 * without a setting, and viewWillLayoutSubviews stacks the remaining ones. Contact settings come
 * from the application bundle's info values, so a build can change them without touching this
 * code.
 */
#include "tools/CShareController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUseOpForSendMail.h"
#include "foundation/shell/CUserOpForSendSms.h"
#include "platform/core/Bundle.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/Reachability.h"
#include "platform/widgets/TableView.h"

#include <memory>

namespace {

QString shareText(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

QString infoText(const char* key)
{
    return platform::Bundle::infoValue(QString::fromLatin1(key)).toString();
}

constexpr int kShareButtonHeight = 44;

} // namespace

// The other two factories end here with an empty text or a null image. The page is created without
// a parent, so the caller has to take charge of its lifetime.
CShareController* CShareController::createShareController(const QString& text, const QImage& image)
{
    auto* page = new CShareController;
    page->m_CopyContents = text;
    page->m_ShareImage = image;
    return page;
}

CShareController* CShareController::createShareController(const QString& text)
{
    return createShareController(text, QImage());
}

CShareController* CShareController::createShareControllerByImage(const QImage& image)
{
    return createShareController(QString(), image);
}

CShareController::CShareController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    // The position in this list is the row number that the table methods test: 0 is mail and 1 is
    // SMS. Reordering the names means changing cellForRowAtIndexPath and didSelectRowAtIndexPath
    // too.
    m_OpListNames = {shareText(QStringLiteral("mail")), shareText(QStringLiteral("sms"))};
}

QString CShareController::authorChatNumber()
{
    return infoText("TarnvelAuthorChatNumber");
}

QString CShareController::authorChatUrl()
{
    const QString number = authorChatNumber();
    const QString format = infoText("TarnvelAuthorChatUrl");
    // The format carries a %1 for the number: "chat?id=%1" with 123 gives "chat?id=123". If either
    // setting is missing the result is empty, which loadView takes as the sign to hide the button.
    return number.isEmpty() || format.isEmpty() ? QString() : format.arg(number);
}

QString CShareController::authorNewsUrl()
{
    return infoText("TarnvelAuthorNewsUrl");
}

QString CShareController::authorHomeUrl()
{
    return infoText("TarnvelAuthorHomeUrl");
}

void CShareController::loadView()
{
    CBaseViewControllerForTableView::loadView();
    m_ButtonPanel = new QWidget(m_ContentViewForAllInterface());
    m_ButtonPanel->setObjectName(QStringLiteral("authorButtons"));
    // Builds one contact button. The action is a pointer to a member function, called on this page
    // at each click; with the page as the connection's context, the connection ends when the page
    // is destroyed.
    auto make = [this](const char* name, void (CShareController::*action)()) {
        auto* button = new platform::Button(m_ButtonPanel);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
        return button;
    };
    m_MailAuthor = make("m_SendEmailToAuthor", &CShareController::sendEmailToAuthor);
    m_Chat = make("m_SeeAuthorWeibo", &CShareController::seeAuthorWeibo);
    m_News = make("m_SeeAuthorTwitter", &CShareController::seeAuthorTwitter);
    m_Home = make("m_SeeAuthorFaceBook", &CShareController::seeAuthorFacebook);
    // A contact the build leaves unset has no button.
    m_MailAuthor->setVisible(!CUseOpForSendMail::authorMailAddress().isEmpty());
    m_Chat->setVisible(!authorChatUrl().isEmpty());
    m_News->setVisible(!authorNewsUrl().isEmpty());
    m_Home->setVisible(!authorHomeUrl().isEmpty());
}

void CShareController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(shareText(QStringLiteral("share")), m_NavigationItem());
    CSkinManager::changeButtonToNormalBorderAndText(m_MailAuthor, shareText(QStringLiteral("sendMailToAuthor")));
    CSkinManager::changeButtonToNormalBorderAndText(m_Chat, QStringLiteral("QQ:%1").arg(authorChatNumber()));
    CSkinManager::changeButtonToNormalBorderAndText(m_News, shareText(QStringLiteral("seeAuthorTwitter")));
    CSkinManager::changeButtonToNormalBorderAndText(m_Home, shareText(QStringLiteral("seeAuthorFacebook")));
    m_TableView()->reloadData();
}

void CShareController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    // A layout pass may come before loadView has made the panel, and the button pointers are null
    // until then.
    if (!m_ButtonPanel)
        return;
    // The contact buttons sit under the two rows, one per line.
    QList<platform::Button*> shown;
    for (platform::Button* b : {m_MailAuthor, m_Chat, m_News, m_Home})
        if (!b->isHidden())
            shown << b;
    platform::TableView* table = m_TableView();
    // The 2 stands for the mail and SMS rows, so it has to grow with m_OpListNames. With a table
    // top of 64 and rows of 50 the panel starts at 64 + 100 + 30 = 194.
    const int rowsBottom = int(table->geometry().top() + 2 * normalRowHeight() + 30);
    // A table 320 wide gives buttons of 280 with 20 left on both sides; one of 500 stops at 360
    // and centres them at 70.
    const int width = std::min(table->width() - 40, 360);
    m_ButtonPanel->setGeometry((table->width() - width) / 2, rowsBottom, width,
                               int(shown.size()) * (kShareButtonHeight + 12));
    // Positions count the shown buttons alone, so a hidden one leaves no gap. Three buttons sit at
    // 0, 56 and 112 in a panel 168 high.
    for (int i = 0; i < shown.size(); ++i)
        shown[i]->setGeometry(0, i * (kShareButtonHeight + 12), width, kShareButtonHeight);
    // The panel's place is measured from the table's top and can lie over the table's empty part,
    // so it goes to the front to stay visible and clickable.
    m_ButtonPanel->raise();
}

QString CShareController::getNameByIndex(const platform::IndexPath& indexPath) const
{
    // A row out of range gives an empty string.
    return m_OpListNames.value(indexPath.row);
}

int CShareController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_OpListNames.size());
}

void CShareController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                             platform::TableViewCell& cell)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    cell.text = getNameByIndex(indexPath);
    cell.textColor = skin->textColor();
    cell.image = CImageManager::getOrCreateColorImage(
        indexPath.row == 0 ? QStringLiteral("sharemail.png") : QStringLiteral("sharesms.png"), true);
    cell.tintColor = skin->clickTextColor();
}

// For the text "Hi" this gives "Hi", a line break and then "name:address"; without a text it is
// the last part alone. Thus an SMS still says something when the page was opened with just a
// picture.
QString CShareController::messageText() const
{
    const std::unique_ptr<CSelfSettingData> self = CSelfSettingData::createSelfSettingData();
    if (m_CopyContents.isEmpty())
        return QStringLiteral("%1:%2").arg(self->getName(), self->getUrlStr());
    return QStringLiteral("%1\n%2:%3").arg(m_CopyContents, self->getName(), self->getUrlStr());
}

void CShareController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    const bool smsRow = indexPath.row == 1;
    // Without a network the mail row ends in a notice. The SMS row is exempt, since it does not
    // need the internet connection tested here.
    if (!smsRow && !platform::Reachability::isReachable()) {
        CMBProgressHUD::showHudAutoHideWithText(shareText(QStringLiteral("nonetcon")));
    } else if (indexPath.row == 0) {
        // Mail gets the bare text and the picture, while the SMS row sends messageText() and no
        // picture.
        CUseOpForSendMail::showMailCompose(shareText(QStringLiteral("python")), {}, {}, {}, m_CopyContents, true, this,
                                           m_ShareImage);
    } else if (smsRow) {
        CUserOpForSendSms::showMesageCompose({}, messageText(), this);
    }
    // Reached on each path, the no-network one included, so the row does not stay highlighted.
    tableView->deselectRowAtIndexPath(indexPath);
}

// Unlike the mail row this fills in the recipient. loadView hides the button when that address is
// empty, so a click comes with an address set.
void CShareController::sendEmailToAuthor()
{
    CUseOpForSendMail::showMailCompose(shareText(QStringLiteral("propose")), {CUseOpForSendMail::authorMailAddress()},
                                       {}, {}, m_CopyContents, true, this, m_ShareImage);
}

// Opens the chat address, whatever the method's name suggests; the button is hidden while that
// address is empty.
void CShareController::seeAuthorWeibo()
{
    CUseOpForPubFuncs::showWebViewPopController(this, authorChatUrl());
}

void CShareController::seeAuthorTwitter()
{
    CUseOpForPubFuncs::showWebViewPopController(this, authorNewsUrl());
}

void CShareController::seeAuthorFacebook()
{
    CUseOpForPubFuncs::showWebViewPopController(this, authorHomeUrl());
}
