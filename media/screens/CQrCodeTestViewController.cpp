/*
 * Runs the page that turns a typed text into a QR picture. loadView() makes the widgets,
 * viewDidLoad() gives them titles, style and the starting text, and viewWillLayoutSubviews() sizes
 * them. viewImg() then draws the code at the picture's current size, first when the page appears
 * and later on each press of the button. The bar button opens a panel whose choice comes back to
 * buttonClickIndex(), while the picture view reports edit and share requests through its delegate
 * methods.
 */
#include "media/screens/CQrCodeTestViewController.h"

#include "appearance/CImageManager.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/FMTImageSet.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/KOKeyboardRow.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CImageSelectController.h"
#include "media/engine/QRCodeGenerator.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"

#include <QScrollArea>

namespace {

QString qrPageText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The order matters: buttonClickIndex() takes position 0 as saving and position 1 as sharing.
const char* const kQrPageMenuKeys[] = {"savePthoto", "sharecontent"};

} // namespace

CQrCodeTestViewController::CQrCodeTestViewController(const QString& nibName, QObject* parent)
    : CBaseViewController(nibName, parent)
{
}

CQrCodeTestViewController* CQrCodeTestViewController::createQRCodeTestViewController(const QString& text)
{
    auto* page = new CQrCodeTestViewController(CFunction::changeNibName(QStringLiteral("CQrCodeTestViewController")));
    // Only stored here, because the text field does not exist before loadView(); viewDidLoad()
    // copies it over.
    page->m_StrValue = text;
    return page;
}

void CQrCodeTestViewController::loadView()
{
    CBaseViewController::loadView();
    m_ScrollView = new QScrollArea(m_ContentViewForAllInterface());
    m_ScrollView->setObjectName(QStringLiteral("m_ScrollView"));
    m_ScrollView->setFrameShape(QFrame::NoFrame);
    // The content keeps the size that viewWillLayoutSubviews() gives it, which may be taller than
    // the viewport; that is what lets the page scroll.
    m_ScrollView->setWidgetResizable(false);
    // It scrolls by wheel and drag, without bars, as a phone's does.
    m_ScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ScrollView->viewport()->setAutoFillBackground(false);
    m_ScrollContent = new QWidget;
    m_ScrollView->setWidget(m_ScrollContent);
    // The page's background shows through (setWidget turns the fill on).
    m_ScrollContent->setAutoFillBackground(false);
    m_Text = new CUITextViewHighlighting(m_ScrollContent);
    m_Text->setObjectName(QStringLiteral("m_TextView"));
    m_Sure = new platform::Button(m_ScrollContent);
    m_Sure->setObjectName(QStringLiteral("m_Button"));
    m_Img = new CShowBarCodeImageView(m_ScrollContent);
    m_Img->setObjectName(QStringLiteral("m_ImgView"));
    m_Img->setContentMode(platform::ImageView::ContentMode::Center);
    m_BarItem = new platform::BarButtonItem(this);
    connect(m_Sure, &QAbstractButton::clicked, this, &CQrCodeTestViewController::viewImg);
    connect(m_Text, &CUITextView::textViewDidChange, this, &CQrCodeTestViewController::textViewDidChange);
}

void CQrCodeTestViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(qrPageText("generalBarCode"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_BarItem, QStringLiteral("▼"),
                                                           [this] { downButtonClick(); });
    m_NavigationItem()->setRightBarButtonItem(m_BarItem);
    CSkinManager::changeButtonToNormalBorderAndText(m_Sure, qrPageText("sure"));
    m_Text->setStyleSheet(QStringLiteral("CUITextViewHighlighting { border: 1px solid %1; border-radius: 5px; "
                                         "background: transparent; }")
                              .arg(CSkinManager::fieldEdgeColor().name()));
    CSkinManager::changeTextViewToNormal(m_Text);
    if (!m_StrValue.isEmpty())
        m_Text->setPlainText(m_StrValue);
    KOKeyboardRow::applyToTextViewForEditCode(m_Text);
}

void CQrCodeTestViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    m_ScrollView->setGeometry(content->rect());
    const int w = content->width();
    // At least as tall as wide, so a wide page scrolls: 800 by 400 gets content of 800 by 800.
    const int h = qMax(content->width(), content->height());
    m_ScrollContent->resize(w, h);
    const int margin = 10;
    // A fifth of the height, held between 80 and 160: a height of 600 gives 120, 300 gives 80.
    const int textHeight = qMax(80, qMin(160, content->height() / 5));
    // The 100 taken off the width holds the 90-wide button and a gap of 10. At width 400 the field
    // spans 10 to 290 and the button 300 to 390, centred on the field's height.
    m_Text->setGeometry(margin, margin, w - 2 * margin - 100, textHeight);
    m_Sure->setGeometry(w - margin - 90, margin + (textHeight - 40) / 2, 90, 40);
    const int top = margin * 2 + textHeight;
    // The largest square that fits below the field without scrolling. A 400 by 600 page has top
    // 140 and side min(380, 450) = 380; an 800 by 400 page has top 100 and side min(780, 290) =
    // 290. The lower limit of 0 covers a page too short for any picture.
    const int side = qMax(0, qMin(w - 2 * margin, content->height() - top - margin));
    m_Img->setGeometry((w - side) / 2, top, side, side);
    // An open panel covers the whole view, not just the content, so it has to follow each new
    // size.
    if (m_Panel)
        m_Panel->setGeometry(view()->rect());
}

void CQrCodeTestViewController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    // The code is drawn to fit the picture view, so this waits until the page is on screen. Coming
    // back to the page draws it again from the field's present text.
    viewImg();
}

void CQrCodeTestViewController::viewImg()
{
    const QString text = m_Text->text();
    // Returns before touching the picture, so a code made earlier stays visible after the field is
    // emptied.
    if (text.isEmpty())
        return;
    const int side = qMin(m_Img->width(), m_Img->height());
    QImage image = QRCodeGenerator::qrImageOnLight(text, side, QRCodeGenerator::PointSquare,
                                                     QRCodeGenerator::PositionEvery,
                                                     CSkinManager::getSkinManager()->textColor());
    if (image.isNull())
        image = CImageManager::getOrCreatePubImage(QStringLiteral("node/qrcodeerr.png"), true);
    m_Img->setImage(image);
    m_Text->clearFocus();
    // The view gets the encoded text along with its delegate. doShareFromBarCodeImageView()
    // receives a text from the view, whereas sharing from the menu reads the field at that moment.
    m_Img->setDelegate(this, text);
}

void CQrCodeTestViewController::textViewDidChange()
{
    m_Text->ensureCursorVisible();
}

void CQrCodeTestViewController::downButtonClick()
{
    m_Text->clearFocus();
    // Closes a panel still held from an earlier press, so that m_Panel tracks the one panel in
    // use.
    closePopupPanelView();
    QStringList names;
    for (const char* key : kQrPageMenuKeys)
        names << qrPageText(key);
    m_Panel = CPopupPanelRightView::createPopupPanelRightView(names, this);
    m_Panel->setParent(view());
    m_Panel->setGeometry(view()->rect());
    // Setting a parent hides a widget, so showing must come after it; raising then puts the panel
    // above the page's other children.
    m_Panel->show();
    m_Panel->raise();
}

void CQrCodeTestViewController::buttonClickIndex(int index, platform::Button*)
{
    closePopupPanelView();
    const QImage image = m_Img->image();
    // Without a picture, index 0 falls through to the second test and nothing happens. Any other
    // index only closes the panel.
    if (index == 0 && !image.isNull())
        CImageSelectController::saveImageToAlbum(image);
    else if (index == 1)
        CUseOpForPubFuncs::shareImage(image, m_Text->text(), this, m_BarItem->widget());
}

void CQrCodeTestViewController::closePopupPanelView()
{
    CPopupPanelRightView::closeHeld(m_Panel);
}

void CQrCodeTestViewController::sureChooseColor(const QColor& color)
{
    const QImage image = m_Img->image();
    if (image.isNull())
        return;
    // Type 1 recolours the picture now shown and type 2 sets the colour behind it; any other value
    // changes nothing. viewImg() makes its picture in the skin's text colour again.
    if (m_ChooseColorType == 1) {
        m_Img->setImage(FMTImageSet::colorizeImage_withColor(image, color));
        m_PicColor = color;
    } else if (m_ChooseColorType == 2) {
        m_Img->setBackgroundColor(color);
        m_BackColor = color;
    }
}

void CQrCodeTestViewController::doEditForBarCodeImageView(const QImage& image)
{
    if (!image.isNull())
        CUseOpForPubFuncs::editImage(image, this, QString());
}

void CQrCodeTestViewController::doShareFromBarCodeImageView(const QString& text, const QImage& image)
{
    CUseOpForPubFuncs::shareImage(image, text, this);
}
