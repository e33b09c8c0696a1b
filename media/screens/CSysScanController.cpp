/*
 * Runs the scanner page: camera frames or a chosen photo are decoded, and the text found goes to
 * the delegate. loadView decides once whether the page is live, and the preview, the note, the
 * line and the camera follow from that. Each layout pass first computes the square, then starts
 * the line and the camera if they have not been started. The camera object is shared, so
 * m_CameraRunning records whether this page still has to stop it.
 */
#include "media/screens/CSysScanController.h"

#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "media/screens/CLightOperation.h"
#include "media/screens/CScanSweepLine.h"
#include "media/engine/Decoder.h"
#include "platform/widgets/Button.h"
#include "platform/media/CodeCamera.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/NavigationBar.h"

#include <QPainter>

namespace {

QString scanText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

CSysScanController::CSysScanController(QObject* parent) : CBaseViewController(QString(), parent) {}

// Covers a page that is destroyed while its camera is still running.
CSysScanController::~CSysScanController()
{
    stopCamera();
}

CSysScanController* CSysScanController::createSysScanController(CSysScanControllerDelegate* delegate)
{
    auto* scanner = new CSysScanController;
    scanner->setDelegate(delegate);
    return scanner;
}

void CSysScanController::loadView()
{
    CBaseViewController::loadView();
    m_Live = platform::CodeCamera::current()->hasCamera();
    QWidget* content = m_ContentViewForAllInterface();
    // Child widgets stack in the order they are made, so the preview comes first and the outline,
    // the note and the line lie above it.
    m_Preview = new platform::ImageView(content);
    m_Preview->setObjectName(QStringLiteral("preview"));
    m_Preview->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
    m_Preview->setVisible(m_Live);
    m_BackImageView = new platform::ImageView(content);
    m_BackImageView->setObjectName(QStringLiteral("backImageView"));
    m_PhotoOnlyNote = new platform::Label(content);
    m_PhotoOnlyNote->setObjectName(QStringLiteral("photoOnlyNote"));
    m_PhotoOnlyNote->setVisible(!m_Live);
    m_Line = new CScanSweepLine(CSkinManager::getSkinManager()->textColor(), content);
    m_Line->setObjectName(QStringLiteral("gradientLayer"));
    m_CancelButton = new platform::Button(content);
    m_CancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_PhotoButton = new platform::Button(content);
    m_PhotoButton->setObjectName(QStringLiteral("photoButton"));
    connect(m_CancelButton, &QAbstractButton::clicked, this, &CSysScanController::cancel);
    connect(m_PhotoButton, &QAbstractButton::clicked, this, &CSysScanController::toSelectPhoto);
    // The button exists only where there is a light, which is why its later uses check for null.
    if (CLightOperation::checkHaveLight()) {
        m_LightButton = new platform::Button(content);
        m_LightButton->setObjectName(QStringLiteral("lightButton"));
        connect(m_LightButton, &QAbstractButton::clicked, this, &CSysScanController::changeLight);
    }
}

void CSysScanController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(scanText("scanBarCode"), m_NavigationItem());
    CSkinManager::changeButtonToNormalBorderAndText(m_CancelButton, scanText("cancel"));
    CSkinManager::changeButtonToNormalBorderAndText(m_PhotoButton, scanText("photo"));
    if (m_LightButton)
        CSkinManager::changeButtonToNormalBorderAndText(m_LightButton, QString());
    CSkinManager::changeNormalLabelNormalColorText(m_PhotoOnlyNote);
    m_PhotoOnlyNote->setText(scanText("scanPhotoOnly"));
    m_PhotoOnlyNote->setAlignment(Qt::AlignCenter);
    m_PhotoOnlyNote->setNumberOfLines(0);
}

void CSysScanController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    // Has to come first: moveLine sweeps over m_BackImageRect, which is computed here. Layout can
    // run many times, so the line and the camera each check whether they were started.
    changeInterfaceFrame();
    if (m_Live && !isMovingLine())
        moveLine();
    setLightIcon();
    setupCamera();
}

void CSysScanController::changeInterfaceFrame()
{
    // The content area lies below the bar, so the bar's height is already
    // taken off.
    QWidget* content = m_ContentViewForAllInterface();
    const int w = content->width();
    const int h = content->height();
    const int e = platform::Device::isPad() ? 20 : 10;
    int side = 0;
    QPoint photo, cancel, light;
    // Landscape: the square fills the height and the buttons stand in a column to its right. With
    // w 800, h 400 and e 10 the square is 380 wide at (155, 10), and the buttons are at x 545 with
    // y 115, 175 and 235, each 10 apart.
    if (w > h) {
        const int a = h;
        side = a - 2 * e;
        m_BackImageRect = QRect((w - a + e - 100) / 2, e, side, side);
        const int x = m_BackImageRect.x() + side + e;
        const int c = a / 2;
        photo = QPoint(x, c - e - 75);
        cancel = QPoint(x, c - 25);
        light = QPoint(x, c + e + 25);
    } else {
        // Portrait: the square fills the width and the buttons stand in a row below it. With w
        // 390, h 700 and e 10 the square is 370 wide at (10, 110), and the buttons are at y 490
        // with x 55, 175 and 285. The row ends at 335, so it is centred with 55 free on both
        // sides.
        side = w - 2 * e;
        m_BackImageRect = QRect(e, int((h - (w - e + 100)) * 0.5), side, side);
        const int y = m_BackImageRect.y() + side + e;
        photo = QPoint(w / 2 - e - 130, y);
        cancel = QPoint((w - 100) / 2 + 30, y);
        light = QPoint(cancel.x() + 100 + e, y);
    }
    m_PhotoButton->setGeometry(QRect(photo, QSize(100, 50)));
    m_CancelButton->setGeometry(QRect(cancel, QSize(100, 50)));
    if (m_LightButton)
        m_LightButton->setGeometry(QRect(light, QSize(50, 50)));
    // The outline is redrawn only for a new size or when there is none yet. The test must stay
    // before setGeometry below, which makes the two sizes equal.
    if (m_BackImageView->size() != m_BackImageRect.size() || m_BackImageView->image().isNull())
        m_BackImageView->setImage(generalBackImage(side));
    m_BackImageView->setGeometry(m_BackImageRect);
    m_PhotoOnlyNote->setGeometry(m_BackImageRect.adjusted(e, e, -e, -e));
    m_Preview->setGeometry(m_BackImageRect.adjusted(1, 1, -1, -1));
    m_Line->setArea(m_BackImageRect);
}

QImage CSysScanController::generalBackImage(int side)
{
    if (side <= 0)
        return QImage();
    // Two pixels per point: a side of 380 gives 760 pixels, and with the ratio set the painter
    // still works in points.
    QImage image(side * 2, side * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = CSkinManager::getSkinManager()->textColor();
    painter.setPen(QPen(color, 1));
    painter.drawRect(QRectF(1, 1, side - 2, side - 2));
    painter.setPen(QPen(color, 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const qreal arm = 12;
    // The corner pen is 5 wide, so its centre line is moved in by 2.5 and the marks' outer edge
    // meets the outline at 1 and side - 1. A side of 380 gives 3.5 and 376.5.
    const qreal lo = 1 + 2.5;
    const qreal hi = side - 1 - 2.5;
    const QPointF corners[4][3] = {
        {{lo, lo + arm}, {lo, lo}, {lo + arm, lo}},
        {{hi - arm, lo}, {hi, lo}, {hi, lo + arm}},
        {{hi, hi - arm}, {hi, hi}, {hi - arm, hi}},
        {{lo + arm, hi}, {lo, hi}, {lo, hi - arm}},
    };
    for (const auto& corner : corners)
        painter.drawPolyline(corner, 3);
    return image;
}

// m_CameraStarted is not reset, so a layout pass after the camera was stopped does not start it
// again.
void CSysScanController::setupCamera()
{
    if (!m_Live || m_CameraStarted)
        return;
    m_CameraStarted = true;
    m_CameraRunning = true;
    // The camera may hold the callback longer than the page lives; the QPointer makes a late frame
    // do nothing.
    QPointer<CSysScanController> self(this);
    platform::CodeCamera::current()->start([self](const QImage& frame) {
        if (self)
            self->handleFrame(frame);
    });
}

// Can be called repeatedly: the flag lets only the first call after a start reach the shared
// camera, so a stop after a found code and another on leaving do not add up.
void CSysScanController::stopCamera()
{
    if (m_Live && m_CameraRunning)
        platform::CodeCamera::current()->stop();
    m_CameraRunning = false;
}

void CSysScanController::handleFrame(const QImage& frame)
{
    if (frame.isNull())
        return;
    m_Preview->setImage(frame);
    const std::optional<QString> text = Decoder::decodeImage(frame, Decoder::Readers::Live);
    if (!text || text->isEmpty())
        return;
    // Stopped before reporting, so that further frames do not deliver the same code again while
    // the delegate closes the page.
    stopCamera();
    report(*text);
}

void CSysScanController::toSelectPhoto()
{
    const QStringList files = platform::MediaPicker::current()->chooseFiles(
        view(), platform::MediaPicker::Kind::Images, scanText("scanBarCode"), scanText("filterImages"));
    // An empty list means that nothing was picked, and the page stays as it is.
    if (!files.isEmpty())
        scanPhotoFile(files.first());
}

bool CSysScanController::scanPhotoFile(const QString& fullPath)
{
    // The camera keeps running during this; it is stopped when the page goes back.
    const std::optional<QString> text = Decoder::decodePictureFile(fullPath);
    if (!text) {
        CMBProgressHUD::showHudAutoHideWithText(scanText("noResult"));
        return false;
    }
    report(*text);
    return true;
}

void CSysScanController::report(const QString& text)
{
    if (m_Delegate)
        m_Delegate->sysScanController(this, text);
}

void CSysScanController::changeLight()
{
    if (CLightOperation::isLightOn())
        CLightOperation::closeLight();
    else
        CLightOperation::openLight();
    // Asks for the light's state again after switching, so the icon follows the light itself and
    // not the button press.
    setLightIcon();
}

void CSysScanController::setLightIcon()
{
    if (!m_LightButton)
        return;
    const QString name = CLightOperation::isLightOn() ? QStringLiteral("lightimage/BtnOn.png")
                                                      : QStringLiteral("lightimage/BtnOff.png");
    m_LightButton->setImage(CImageManager::getOrCreatePubImage(name, true));
}

void CSysScanController::cancel()
{
    gotoBack();
}

void CSysScanController::moveLine()
{
    if (m_Line)
        m_Line->sweep(m_BackImageRect);
}

void CSysScanController::stopMoveLine()
{
    if (m_Line)
        m_Line->stop();
}

bool CSysScanController::isMovingLine() const
{
    return m_Line && m_Line->isSweeping();
}

void CSysScanController::viewWillDisappear(bool animated)
{
    CBaseViewController::viewWillDisappear(animated);
    // Only the line stops here. If the page is laid out again, viewWillLayoutSubviews starts it
    // anew on a live page.
    stopMoveLine();
}

void CSysScanController::gotoBackDoSomething()
{
    CBaseViewController::gotoBackDoSomething();
    // The line and the camera are stopped before the delegate is told, so no frame is handled for
    // a page that is closing.
    stopMoveLine();
    stopCamera();
    if (m_Delegate)
        m_Delegate->sysScanControllerDidCancel(this);
}
