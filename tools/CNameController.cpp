/*
 * Shows the digest of a typed text, which CMd5UseFuncs::encodePassword supplies. loadView creates
 * the widgets, viewDidLoad styles them and viewWillLayoutSubviews places them, so loadView has to
 * come first: the later steps use the pointers without a null check. The widgets themselves hold
 * the page's state: sure() reads the field and writes the result label, and copying and sharing
 * read the texts back from there.
 */
#include "tools/CNameController.h"

#include "appearance/CCopyLabel.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CMd5UseFuncs.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <QLineEdit>

namespace {
QString nameText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
} // namespace

CNameController::CNameController(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent) {}

CNameController* CNameController::createNameController()
{
    return new CNameController(CFunction::changeNibName(QStringLiteral("CNameController")));
}

// sure() compares with plain string equality, so the constant must be spelled just as
// encodePassword writes its digests, letter case included.
QString CNameController::referenceDigest()
{
    // The digest of the app's own name.
    return QStringLiteral("df2eb24a73e68b47949794af51bbcd4b");
}

void CNameController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_Note = new platform::Label(content);
    m_Note->setObjectName(QStringLiteral("m_NoteLabel"));
    m_Field = new QLineEdit(content);
    m_Field->setObjectName(QStringLiteral("m_EnterTextField"));
    m_Sure = new platform::Button(content);
    m_Sure->setObjectName(QStringLiteral("m_SureButton"));
    m_Result = new CCopyLabel(content);
    m_Result->setObjectName(QStringLiteral("m_ResultLabel"));
    m_Copy = new platform::Button(content);
    m_Copy->setObjectName(QStringLiteral("m_Md5TextEditButton"));
    m_ShareItem = new platform::BarButtonItem(this);
    connect(m_Sure, &QAbstractButton::clicked, this, &CNameController::sure);
    connect(m_Copy, &QAbstractButton::clicked, this, &CNameController::md5SysDo);
    // The return key goes to the same slot as the button, so both ways give the same result.
    connect(m_Field, &QLineEdit::returnPressed, this, &CNameController::sure);
}

void CNameController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(nameText("md5"), m_NavigationItem());
    CSkinManager::changeAllNormalTextLabel(m_Note, nameText("enterYourName"));
    CSkinManager::changeTextField(m_Field, 3);
    CSkinManager::changeAllTextLabelTextColor(m_Result, QString());
    m_Result->setAlignment(Qt::AlignCenter);
    m_Result->setAdjustsFontSizeToFitWidth(true);
    CSkinManager::changeButtonToNormalBorderAndText(m_Sure, nameText("sure"));
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_ShareItem, nameText("share"), [this] { doShare(); });
    m_NavigationItem()->setRightBarButtonItem(m_ShareItem);
    CSkinManager::changeButtonToNormalBorderAndText(m_Copy, nameText("copy"));
    // There is nothing to copy yet; sure() brings the button back.
    m_Copy->hide();
}

void CNameController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    // Keeps 20 pixels free on both sides and stops growing at 560. A content width of 400 gives w
    // = 360 and x = 20; the field is then 260 wide and ends at 280, and the button starts at 290.
    const int w = qMin(content->width() - 40, 560);
    const int x = (content->width() - w) / 2;
    int y = 30;
    m_Note->setGeometry(x, y, w, 30);
    y += 40;
    const int bw = 90;
    m_Field->setGeometry(x, y, w - bw - 10, 40);
    m_Sure->setGeometry(x + w - bw, y, bw, 40);
    y += 60;
    m_Result->setGeometry(x, y, w, 40);
    y += 50;
    m_Copy->setGeometry((content->width() - bw) / 2, y, bw, 40);
}

void CNameController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    m_Field->setFocus(Qt::OtherFocusReason);
}

void CNameController::sure()
{
    m_Copy->show();
    const QString digest = CMd5UseFuncs::encodePassword(m_Field->text());
    m_Result->setText(digest == referenceDigest() ? nameText("resultValueYes") : digest);
    m_Field->clearFocus();
}

// Copies what the label shows, so after a match with referenceDigest() that is the phrase and not
// the digest.
void CNameController::md5SysDo()
{
    if (!m_Result->text().isEmpty())
        CUseOpForPubFuncs::copyContents(m_Result->text());
}

QString CNameController::getShareString() const
{
    if (m_Field->text().isEmpty() || m_Result->text().isEmpty())
        return QString();
    // The three-argument arg() fills the places in one pass, so a typed "%2" stays as it is.
    // Chained arg() calls would replace it.
    return QStringLiteral("%1:%2\nmd5:%3").arg(nameText("content"), m_Field->text(), m_Result->text());
}

void CNameController::doShare()
{
    CUseOpForPubFuncs::shareImage(CFunction::getViewImageGood(view()), getShareString(), this);
}
