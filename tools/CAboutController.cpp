/*
 * Builds a scrolling page of product details from build settings, language texts and pictures.
 * loadView creates the views, viewDidLoad fills them and hides those whose value is empty, and
 * viewWillLayoutSubviews stacks the visible ones from top to bottom. Visibility is thus the link
 * between filling and layout: a hidden row takes no space. Taps on the link labels and requests
 * from the QR view come back to this object as their delegate, and it opens a web page or shares
 * the picture.
 */
#include "tools/CAboutController.h"

#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/engine/QRCodeGenerator.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "tools/CShareController.h"

#include <QScrollArea>

namespace {

QString aboutText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

QString aboutInfo(const char* key)
{
    return platform::Bundle::infoValue(QString::fromLatin1(key)).toString();
}

constexpr int kAboutMargin = 20;
constexpr int kAboutLineGap = 8;
constexpr int kAboutPictureSide = 80;

// The side of the QR code, the same in both orientations: as wide as the
// narrower screen side allows, at most 360 points on a pad and 240 on a phone.
int aboutQrSide()
{
    const QSize screen = platform::Device::screenSize();
    const int narrower = qMin(screen.width(), screen.height());
    // A phone 320 wide gets min(280, 240) = 240 and a pad 768 wide gets 360. The outer qMax keeps
    // a very small screen from giving a negative side.
    return qMax(0, qMin(narrower - 2 * kAboutMargin, platform::Device::isPad() ? 360 : 240));
}

} // namespace

CAboutController* CAboutController::createAboutController()
{
    // The page is created without a parent, so the caller has to take care of its lifetime.
    return new CAboutController(CFunction::changeNibName(QStringLiteral("CAboutController")));
}

CAboutController::CAboutController(const QString& nibName, QObject* parent) : CBaseViewController(nibName, parent) {}

QString CAboutController::webSiteHost()
{
    return aboutInfo("TarnvelWebSiteHost");
}

QString CAboutController::filingNumber()
{
    return aboutInfo("TarnvelFilingNumber");
}

QString CAboutController::filingUrl()
{
    return aboutInfo("TarnvelFilingUrl");
}

QString CAboutController::descriptionText()
{
    // The language text holds a backslash followed by the letter n, two characters, which become
    // one real line break.
    return aboutText("desc").replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

void CAboutController::loadView()
{
    CBaseViewController::loadView();
    m_Scroll = new QScrollArea(m_ContentViewForAllInterface());
    m_Scroll->setObjectName(QStringLiteral("m_ScrollView"));
    m_Scroll->setFrameShape(QFrame::NoFrame);
    m_Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page's size is set by hand in viewWillLayoutSubviews; a resizable widget would be
    // resized by the scroll area instead.
    m_Scroll->setWidgetResizable(false);
    m_Scroll->viewport()->setAutoFillBackground(false);
    // No parent is needed here, because setWidget hands the page to the scroll area, which then
    // owns it.
    m_Page = new QWidget;
    m_Page->setObjectName(QStringLiteral("aboutPage"));
    m_Scroll->setWidget(m_Page);
    // The page shows the screen's background (setWidget turns filling on).
    m_Page->setAutoFillBackground(false);

    // Link labels differ from plain ones in having this page as delegate, so their taps arrive in
    // openUrl.
    auto link = [this](const char* name) {
        auto* label = new UICustomLineLabel(m_Page);
        label->setObjectName(QString::fromLatin1(name));
        label->setTheDelegate(this);
        return label;
    };
    auto label = [this](const char* name) {
        auto* l = new platform::Label(m_Page);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_Picture = new platform::ImageView(m_Page);
    m_Picture->setObjectName(QStringLiteral("m_LoginImageView"));
    m_Version = label("m_VersionLabel");
    m_Author = label("m_AuthorLabel");
    m_Web = link("m_AuthorWebLabel");
    m_BeiAnHao = link("m_BeiAnHaoLabel");
    m_Contact = link("m_HelpUrlLabel");
    m_Desc = label("m_DescLabel");
    m_QrCode = new CShowBarCodeImageView(m_Page);
    m_QrCode->setObjectName(QStringLiteral("m_UrlQrCodeImageView"));
    m_QrCode->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
}

void CAboutController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(aboutText("about"), m_NavigationItem());

    // With the word "Version", version 1.2 and subversion 7 the text is "Version:1.2(7)".
    CSkinManager::changeAllNormalTextLabel(
        m_Version, QStringLiteral("%1:%2(%3)").arg(aboutText("version"), CFunction::getVersion(), CFunction::getSubVersion()));
    CSkinManager::changeAllNormalTextLabel(m_Author, aboutText("author"));

    const QString host = webSiteHost();
    CSkinManager::changeAllNormalTextLabel(m_Web, host);
    m_Web->setTheLinkURL(host.isEmpty() ? QString() : QStringLiteral("https://") + host);
    m_Web->setVisible(!host.isEmpty());

    CSkinManager::changeAllNormalTextLabel(m_BeiAnHao, filingNumber());
    m_BeiAnHao->setTheLinkURL(filingUrl());
    m_BeiAnHao->setVisible(!filingNumber().isEmpty());

    const QString account = CShareController::authorChatNumber();
    CSkinManager::changeAllNormalTextLabel(m_Contact, QStringLiteral("QQ:%1").arg(account));
    m_Contact->setTheLinkURL(CShareController::authorChatUrl());
    // The account is tested rather than the label's text, which holds "QQ:" even when there is no
    // account.
    m_Contact->setVisible(!account.isEmpty());

    CSkinManager::changeAllNormalTextLabel(m_Desc, descriptionText());
    m_Desc->setNumberOfLines(0);

    // The casts give the braced list a single element type; with mixed pointer types the loop
    // wouldn't compile.
    for (platform::Label* l : {static_cast<platform::Label*>(m_Version), m_Author, static_cast<platform::Label*>(m_Web),
                               static_cast<platform::Label*>(m_BeiAnHao), static_cast<platform::Label*>(m_Contact), m_Desc})
        l->setAlignment(Qt::AlignCenter);

    const QImage me = CImageManager::getOrCreateImage(QStringLiteral("heads/me.png"), true);
    m_Picture->setImage(me);
    m_Picture->setCornerRadius(5);
    m_Picture->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    m_Picture->setVisible(!me.isNull());

    showQrCode();
}

// Starts from the configured address and the bundled picture. If the address is the word
// "appstore", the address comes from CSelfSettingData and a code is drawn from it in the skin's
// text colour.
void CAboutController::showQrCode()
{
    QString address = CGlobals::getGlobals()->getGZHUrl();
    QImage picture = CImageManager::getOrCreateImage(QStringLiteral("heads/gzh.png"), false);
    if (address == QLatin1String("appstore")) {
        // Address and picture are replaced together, so the address given to setDelegate below is
        // the one the new code contains.
        address = CSelfSettingData().getUrlStr();
        picture = QRCodeGenerator::qrImageOnLight(address, aboutQrSide(), 0, 0,
                                                    CSkinManager::getSkinManager()->textColor());
    }
    m_QrCode->setImage(picture);
    // With no picture the view is hidden, and the layout then leaves out its space as well.
    m_QrCode->setVisible(!picture.isNull());
    m_QrCode->setDelegate(this, address);
}

void CAboutController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    // Until loadView has run there are no views to place.
    if (!m_Scroll)
        return;
    QWidget* content = m_ContentViewForAllInterface();
    m_Scroll->setGeometry(content->rect());
    // This is the width without regard to a scroll bar, so a vertical bar that appears because of
    // the height computed below can't change the width it was computed from.
    const int w = m_Scroll->maximumViewportSize().width();
    const int textWidth = qMax(0, w - 2 * kAboutMargin);
    int y = kAboutMargin;
    // isVisibleTo asks whether the view would show if the page did. isVisible would be false for
    // each row while the page itself isn't on screen yet.
    if (m_Picture->isVisibleTo(m_Page)) {
        m_Picture->setGeometry((w - kAboutPictureSide) / 2, y, kAboutPictureSide, kAboutPictureSide);
        // With the picture shown, the first text starts at 20 + 80 + 20 = 120; without it, at 20.
        y += kAboutPictureSide + kAboutMargin;
    }
    for (platform::Label* l : {static_cast<platform::Label*>(m_Version), m_Author, static_cast<platform::Label*>(m_Web),
                               static_cast<platform::Label*>(m_BeiAnHao), static_cast<platform::Label*>(m_Contact), m_Desc}) {
        if (!l->isVisibleTo(m_Page))
            continue;
        // A long text takes the height of its wrapped lines; the size hint is the lower limit,
        // also where heightForWidth returns Qt's -1 for no preference.
        const int h = qMax(l->heightForWidth(textWidth), l->sizeHint().height());
        l->setGeometry(kAboutMargin, y, textWidth, h);
        y += h + kAboutLineGap;
    }
    if (m_QrCode->isVisibleTo(m_Page)) {
        const int side = aboutQrSide();
        // Added to the line gap left by the last text, this sets the code 28 below it.
        y += kAboutMargin;
        m_QrCode->setGeometry((w - side) / 2, y, side, side);
        y += side;
    }
    // Scrollable to the longer side of the screen, and always to its end.
    const int longer = qMax(view()->width(), view()->height());
    // If the content ends at 500 and the longer side is 568, the page is 568 high; if it ends at
    // 700, the page is 720.
    m_Page->resize(w, qMax(longer, y + kAboutMargin));
}

void CAboutController::doShareFromBarCodeImageView(const QString&, const QImage& image)
{
    CUseOpForPubFuncs::shareImage(image, QString(), this);
}

void CAboutController::doEditForBarCodeImageView(const QImage& image)
{
    CUseOpForPubFuncs::shareImage(image, QString(), this);
}

void CAboutController::openUrl(const QString& url)
{
    // A filing number may be set without its address. Its row is then visible with an empty link,
    // and a tap does nothing.
    if (!url.isEmpty())
        CUseOpForPubFuncs::showWebViewPopController(this, url);
}
