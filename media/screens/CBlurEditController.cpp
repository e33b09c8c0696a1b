/*
 * Shows a picture above a strength slider and a tint button and renders it again in a background
 * job when either changes. changeImage packs picture, tint, strength and view size into a list,
 * blurPageJob renders from it on the worker, and finishDoThings stores and shows the result.
 * Renders start from m_Current, not m_Rendered, so blurs do not pile up. m_InChange marks a render
 * under way: moves within a drag start nothing while it is set, whereas a release or a new colour
 * replaces the running job.
 */
#include "media/screens/CBlurEditController.h"

#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CBlurEditRender.h"
#include "media/screens/CImageEditBar.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"

#include <QPointer>
#include <QSlider>
#include <QVariantList>

namespace {

QString blurJobKey()
{
    return QString::fromLatin1(CThreadForDoThingsManager::kBlurImage);
}

// The render job; a picture the blur would convert on every render is
// converted once here and handed back with the result for the next renders.
// A render larger than the view's pixels (the last parameter) comes with a
// copy of the view's size, so that the main thread never paints it whole.
QVariant blurPageJob(CThreadForDoThings& job, const QVariant& parameters, const QString& key)
{
    QVariantList list = parameters.toList();
    // The view size is the entry changeImage appends last; taking it off leaves the picture, tint
    // and amount that CBlurEditRender reads by position.
    const QSize shownSize = list.takeLast().toSize();
    QImage source = list.value(0).value<QImage>();
    QImage converted;
    if (!source.isNull() && source.format() != QImage::Format_RGB32
        && source.format() != QImage::Format_ARGB32_Premultiplied) {
        converted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        list[0] = converted;
    }
    const QVariant out = CBlurEditRender::blurImage(job, list, key);
    const QImage full = out.value<QImage>();
    QImage shown;
    // A 4000 x 3000 render for a view of 1000 x 1000 pixels gets a 1000 x 750 copy; one that fits
    // both ways, or an invalid size, gets none.
    if (!full.isNull() && shownSize.isValid() && !shownSize.isEmpty()
        && (full.width() > shownSize.width() || full.height() > shownSize.height()))
        shown = full.scaled(shownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // finishDoThings reads these by position: the render, the converted source, the copy for the
    // view. An empty entry means there is nothing to take over.
    return QVariantList{out, converted.isNull() ? QVariant() : QVariant(converted),
                        shown.isNull() ? QVariant() : QVariant(shown)};
}

} // namespace

CBlurEditController::CBlurEditController(CBlurEditControllerDelegate* delegate, const QImage& image)
    : CBaseViewController(CFunction::changeNibName(QStringLiteral("CBlurEditController"))), m_Delegate(delegate),
      m_Current(image), m_Rendered(image)
{
    m_IsAddGestureForClose = false;
    m_IsAddPanForClose = false;
}

CBlurEditController::~CBlurEditController()
{
    if (m_InChange)
        CThreadForDoThingsManager::closeOneThreadByKey(blurJobKey());
    CBlurEditRender::releaseBuffers();
}

CBlurEditController* CBlurEditController::createBlurEditController(CBlurEditControllerDelegate* delegate,
                                                                   const QImage& andImage)
{
    return new CBlurEditController(delegate, andImage);
}

void CBlurEditController::loadView()
{
    CBaseViewController::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_Root = new platform::ImageView(m_Current, content);
    m_Root->setObjectName(QStringLiteral("rootImageView"));
    m_Root->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    m_Slider = new QSlider(Qt::Horizontal, content);
    m_Slider->setObjectName(QStringLiteral("m_BlurSlider"));
    m_ColorButton = new platform::Button(content);
    m_ColorButton->setObjectName(QStringLiteral("m_ColorChooseButton"));
}

void CBlurEditController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    m_Confirm = CImageEditBar::setUpBar(this, [this] { fitlerDone(); });
    m_Slider->setRange(0, CBlurEditRender::kMaxStrength);
    // Set before the signal is connected, so that filling in the start value cannot start a
    // render.
    m_Slider->setValue(m_Strength);
    connect(m_Slider, &QSlider::valueChanged, this, [this](int value) {
        // A drag renders as it goes; a step by key or click is a whole change.
        if (m_Slider->isSliderDown())
            changeBlur(value);
        else
            changeBlurEnd();
    });
    connect(m_Slider, &QSlider::sliderReleased, this, &CBlurEditController::changeBlurEnd);
    connect(m_ColorButton, &QAbstractButton::clicked, this, &CBlurEditController::changeColor);
    showTint();
}

void CBlurEditController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    const int rowH = CImageEditBar::rowHeight();
    const int rowY = content->height() - rowH;
    const int button = 36;
    m_Root->setGeometry(0, 0, content->width(), qMax(0, rowY));
    // In a content width of 400 the slider spans 20 to 324 and the button 344 to 380; both are
    // centred in the first 52 pixels of the row.
    m_Slider->setGeometry(20, rowY + (52 - 30) / 2, qMax(0, content->width() - 40 - button - 20), 30);
    m_ColorButton->setGeometry(content->width() - 20 - button, rowY + (52 - button) / 2, button, button);
    showTint();
}

// Layout calls this again because the corner radius is half the button's height: 18 for 36 pixels,
// which makes it round.
void CBlurEditController::showTint()
{
    if (!m_ColorButton)
        return;
    m_ColorButton->setBackgroundColor(m_Tint);
    m_ColorButton->setBorder(1, CSkinManager::getSkinManager()->borderColor(), m_ColorButton->height() / 2.0);
}

void CBlurEditController::gotoBackDoSomething()
{
    CThreadForDoThingsManager::closeOneThreadByKey(blurJobKey());
    m_InChange = false;
}

// While a render runs, a new strength is stored but not rendered: a drag over 3, 4 and 5 may
// render 3 alone, and the release then renders 5 through changeBlurEnd.
void CBlurEditController::changeBlur(int value)
{
    if (value == m_Strength)
        return;
    m_Strength = value;
    changeImage(false);
}

void CBlurEditController::changeBlurEnd()
{
    m_Strength = m_Slider->value();
    changeImage(true);
}

void CBlurEditController::changeColor()
{
    CUseOpForPubFuncs::showChooseColorController(this, this, m_Tint);
}

void CBlurEditController::sureChooseColor(const QColor& color)
{
    m_Tint = color;
    showTint();
    // Forced, because a render under way still carries the old tint.
    changeImage(true);
}

void CBlurEditController::changeImage(bool force)
{
    if (!force && m_InChange)
        return;
    m_InChange = true;
    m_Started << m_Strength;
    // A job still running under the key is stopped; its result never shows.
    QVariantList parameters = CBlurEditRender::parametersFor(m_Current, m_Tint, m_Strength).toList();
    // Widget sizes are logical: a view of 800 x 500 at a ratio of 2 asks for 1600 x 1000 pixels.
    parameters.append(m_Root ? QSize(m_Root->size() * m_Root->devicePixelRatioF()) : QSize());
    CThreadForDoThingsManager::createNewThreadForDoThings(parameters, blurJobKey(), this, blurPageJob);
}

void CBlurEditController::finishDoThings(const DoThingsResult& result)
{
    // A result turned away here changes nothing, m_InChange included, so it cannot mark a newer
    // render as finished.
    if (result.key != blurJobKey() || !result.obj || !result.obj->checkFunc())
        return;
    const QVariantList list = result.data.toList();
    const QImage image = list.value(0).value<QImage>();
    if (!image.isNull()) {
        m_Rendered = image;
        const QImage shown = list.value(2).value<QImage>();
        m_Root->setImage(shown.isNull() ? image : shown);
    }
    const QImage converted = list.value(1).value<QImage>();
    if (!converted.isNull() && converted.size() == m_Current.size())
        m_Current = converted;
    // Cleared after a render without a picture too, which keeps the earlier m_Rendered; otherwise
    // later drags would stay blocked.
    m_InChange = false;
}

void CBlurEditController::fitlerDone()
{
    if (m_Delegate)
        m_Delegate->imageBlurEditDone(m_Rendered);
    gotoBack();
}
