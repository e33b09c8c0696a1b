#pragma once
#include "appearance/UICustomLineLabel.h"
#include "foundation/shell/CBaseViewController.h"
#include "media/screens/CShowBarCodeImageView.h"

class QScrollArea;

namespace platform {
class ImageView;
class Label;
}

// The about page: version, author, the product's web site, the filing
// number, a contact account, a description, the author's picture and a QR
// code that can be shared. The maker's values are settings of the build; a
// value left empty hides its row.
class CAboutController : public CBaseViewController,
                         public CShowBarCodeImageViewDelegate,
                         public UICustomLineLabelDelegate {
    Q_OBJECT
public:
    static CAboutController* createAboutController();
    explicit CAboutController(const QString& nibName = QStringLiteral("CAboutController"), QObject* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The QR view's reports: both offer the code picture for sharing.
    void doShareFromBarCodeImageView(const QString& text, const QImage& image) override;
    void doEditForBarCodeImageView(const QImage& image) override;
    // A link label was tapped.
    void openUrl(const QString& url) override;

    // The maker's values of the build ("" when not set).
    static QString webSiteHost();
    static QString filingNumber();
    static QString filingUrl();
    // The description with its "\n" sequences as line breaks.
    static QString descriptionText();

    platform::Label* m_VersionLabel() const { return m_Version; }
    platform::Label* m_AuthorLabel() const { return m_Author; }
    platform::Label* m_DescLabel() const { return m_Desc; }
    UICustomLineLabel* m_AuthorWebLabel() const { return m_Web; }
    UICustomLineLabel* m_BeiAnHaoLabel() const { return m_BeiAnHao; }
    UICustomLineLabel* m_HelpUrlLabel() const { return m_Contact; }
    platform::ImageView* m_LoginImageView() const { return m_Picture; }
    CShowBarCodeImageView* m_UrlQrCodeImageView() const { return m_QrCode; }
    QScrollArea* m_ScrollView() const { return m_Scroll; }

private:
    void showQrCode();

    QScrollArea* m_Scroll = nullptr;
    QWidget* m_Page = nullptr;
    platform::Label* m_Version = nullptr;
    platform::Label* m_Author = nullptr;
    platform::Label* m_Desc = nullptr;
    UICustomLineLabel* m_Web = nullptr;
    UICustomLineLabel* m_BeiAnHao = nullptr;
    UICustomLineLabel* m_Contact = nullptr;
    platform::ImageView* m_Picture = nullptr;
    CShowBarCodeImageView* m_QrCode = nullptr;
};
