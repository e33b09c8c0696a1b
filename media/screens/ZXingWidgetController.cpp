/*
 * Runs a scanner screen: shows a wait view, starts the camera, and decodes the frames that arrive
 * until one holds a code. A frame goes through captureFrame, cropFrame and Decoder to deliver,
 * which a chosen picture reaches through scanPhotoFile. deliver stores the text, plays the sound
 * and posts the news to the delegate. m_Capturing says that the camera was started, m_Decoding
 * that frames are still wanted; a live result clears only the second, so the camera runs on until
 * stopCapture.
 */
#include "media/screens/ZXingWidgetController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CAudioPages.h"
#include "media/screens/CLightOperation.h"
#include "media/engine/Decoder.h"
#include "platform/media/CodeCamera.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"
#include "platform/core/MainThread.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/NavigationBar.h"

#include <QProgressBar>
#include <QTransform>
#include <QVBoxLayout>

namespace {

QString widgetText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

ZXingWidgetController::ZXingWidgetController(ZXingDelegate* delegate, bool showCancel, bool oneDMode, QObject* parent)
    : CBaseViewController(QString(), parent), m_Delegate(delegate), m_ShowCancel(showCancel), m_OneDMode(oneDMode)
{
}

ZXingWidgetController::~ZXingWidgetController()
{
    stopCapture();
}

void ZXingWidgetController::loadView()
{
    CBaseViewController::loadView();
    // Made first, so the wait view and the overlay, later children of the same parent, lie above
    // it.
    m_PhotoView = new platform::ImageView(m_ContentViewForAllInterface());
    m_PhotoView->setObjectName(QStringLiteral("photoView"));
    m_PhotoView->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
}

void ZXingWidgetController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(widgetText("scanBarCode"), m_NavigationItem());
}

void ZXingWidgetController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    const QRect area = m_ContentViewForAllInterface()->rect();
    m_PhotoView->setGeometry(area);
    // The wait view exists only until initCapture, and the overlay only from then on.
    if (m_WaitView)
        m_WaitView->setGeometry(area);
    if (m_Overlay)
        m_Overlay->setGeometry(area);
}

void ZXingWidgetController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    // The overlay outlives stopCapture, so coming back to this screen after a stopped scan does
    // not start another.
    if (m_Capturing || m_Overlay)
        return;
    if (!soundToPlay.isEmpty()) {
        // A failed load only silences the scan: deliver checks m_SoundLoaded before playing.
        m_SoundLoaded = CAudioPages::loadSoundFile(soundToPlay.toLocalFile());
        if (!m_SoundLoaded)
            qWarning("Problem loading nearSound.caf");
    }
    // A wait view while the camera starts.
    m_WaitView = new QWidget(m_ContentViewForAllInterface());
    m_WaitView->setObjectName(QStringLiteral("waitView"));
    auto* layout = new QVBoxLayout(m_WaitView);
    auto* spinner = new QProgressBar(m_WaitView);
    // An equal minimum and maximum make Qt show a busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    auto* label = new platform::Label(m_WaitView);
    CSkinManager::changeNormalLabelNormalColorText(label);
    label->setText(widgetText("inInit"));
    label->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(spinner);
    layout->addWidget(label);
    layout->addStretch();
    m_WaitView->setGeometry(m_ContentViewForAllInterface()->rect());
    m_WaitView->show();
    // initCapture deletes the wait view, so calling it directly would remove the view before it
    // could be painted.
    platform::MainThread::after(this, 100, [this] { initCapture(); }, QStringLiteral("initCapture"));
}

void ZXingWidgetController::initCapture()
{
    if (m_Capturing)
        return;
    m_Capturing = true;
    // Set before the camera starts, because captureFrame drops what arrives while this is false.
    m_Decoding = true;
    // The camera keeps the callback, so it holds a guarded pointer that turns null once the
    // controller is gone.
    QPointer<ZXingWidgetController> self(this);
    platform::CodeCamera::current()->start([self](const QImage& frame) {
        if (self)
            self->captureFrame(frame);
    });
    delete m_WaitView;
    m_WaitView = nullptr;
    m_Overlay = new OverlayView(m_ContentViewForAllInterface()->rect(), m_ShowCancel, m_OneDMode,
                                m_ContentViewForAllInterface());
    m_Overlay->setDelegate(this);
    m_Overlay->show();
    m_Overlay->moveLine();
}

void ZXingWidgetController::stopCapture()
{
    // Makes a second stop harmless, such as the destructor's after a cancel.
    if (!m_Capturing)
        return;
    m_Capturing = false;
    m_Decoding = false;
    platform::CodeCamera::current()->stop();
    if (m_Overlay)
        m_Overlay->stopMoveLine();
}

QImage ZXingWidgetController::cropFrame(const QImage& frame) const
{
    // Until initCapture has made the overlay there is no rectangle to cut to, so the whole frame
    // is used.
    if (!m_Overlay || frame.isNull())
        return frame;
    const QRect crop = m_Overlay->cropRect();
    const QSize area = m_Overlay->size();
    // The rectangle's size in frame pixels, centred in the frame.
    const double scale = qMin(double(frame.width()) / qMax(1, area.width()),
                              double(frame.height()) / qMax(1, area.height()));
    QSize size(qRound(crop.width() * scale), qRound(crop.height() * scale));
    size = size.boundedTo(frame.size());
    QRect part(QPoint((frame.width() - size.width()) / 2, (frame.height() - size.height()) / 2), size);
    if (!m_OneDMode)
        return frame.copy(part);
    // A 10-point strip a little left of the middle, turned upright.
    const int stripWidth = qMax(1, qRound(10 * scale));
    // In that example the strip is 30 pixels wide from x = 180 + 360 - 33 = 507, ending 3 pixels
    // short of the middle at 540.
    const int x = part.x() + part.width() / 2 - qRound(11 * scale);
    const QImage strip = frame.copy(QRect(x, part.y(), stripWidth, part.height()));
    // The turns add up to 270 degrees, so the 30x720 column becomes a 720x30 row.
    return strip.transformed(QTransform().rotate(90)).transformed(QTransform().rotate(180));
}

void ZXingWidgetController::captureFrame(const QImage& frame)
{
    // Also ends the preview: after a result no later frame reaches the photo view, which stays on
    // the one that was decoded.
    if (!m_Decoding || frame.isNull())
        return;
    m_PhotoView->setImage(frame);
    const std::optional<QString> text = Decoder::decodeImage(cropFrame(frame), Decoder::Readers::Live);
    if (!text)
        return;
    // Cleared before delivering, so the same code in the next frame is not reported again.
    m_Decoding = false;
    deliver(*text, {});
}

bool ZXingWidgetController::scanPhotoFile(const QString& fullPath)
{
    const std::optional<QString> text = Decoder::decodePictureFile(fullPath);
    // A picture without a code leaves m_Decoding as it was, so live scanning goes on.
    if (!text) {
        CMBProgressHUD::showHudAutoHideWithText(widgetText("noResult"));
        return false;
    }
    deliver(*text, {});
    return true;
}

void ZXingWidgetController::deliver(const QString& text, const QList<QPointF>& points)
{
    m_Result = text;
    if (m_SoundLoaded)
        CAudioPages::playSoundFile(soundToPlay.toLocalFile());
    if (m_Overlay)
        m_Overlay->setPoints(points);
    // The owner hears of it on the next turn of the loop.
    QPointer<ZXingWidgetController> self(this);
    const QString copy = text;
    platform::MainThread::post(
        [self, copy] {
            // Running later lets captureFrame or scanPhotoFile return before the delegate acts,
            // even if it deletes the controller. m_Delegate is read at that moment, so a change
            // made in between counts.
            if (self && self->m_Delegate)
                self->m_Delegate->zxingController(self, copy);
        },
        this);
}

void ZXingWidgetController::cancelled()
{
    stopCapture();
    m_WasCancelled = true;
    // Comes last, with the camera stopped and the flag set, so nothing here touches the controller
    // after the delegate has acted.
    if (m_Delegate)
        m_Delegate->zxingControllerDidCancel(this);
}

void ZXingWidgetController::changeLightState()
{
    if (CLightOperation::isLightOn())
        CLightOperation::closeLight();
    else
        CLightOperation::openLight();
    // The state is read back rather than assumed, so if the light did not switch, the icon still
    // shows what it really is.
    m_IsLightOn = CLightOperation::isLightOn();
    if (m_Overlay)
        m_Overlay->changeLightButtonIcon(m_IsLightOn);
}

void ZXingWidgetController::scanImageOpen()
{
    const QStringList files = platform::MediaPicker::current()->chooseFiles(
        view(), platform::MediaPicker::Kind::Images, widgetText("scanBarCode"), widgetText("filterImages"));
    // An empty list means nothing was chosen. Of several files only the first is scanned.
    if (!files.isEmpty())
        scanPhotoFile(files.first());
}
