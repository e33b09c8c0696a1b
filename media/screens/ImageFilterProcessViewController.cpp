/*
 * Shows a picture above a row of filter looks and hands the chosen look to a delegate. The
 * constructor starts a background job at once, so its results can arrive before or after the view
 * is loaded: the result handlers store what came, and viewDidLoad shows whatever is already there.
 * The job first reports the reduced picture, then a list with the small copy and its looks. A tap
 * recomputes that look on the reduced picture, and confirming passes on what the large view holds,
 * at that reduced size.
 */
#include "media/screens/ImageFilterProcessViewController.h"

#include "appearance/CControlPlaces.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "media/screens/CImageEditBar.h"
#include "media/engine/ImageUtil.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/ImageView.h"

#include <QScrollArea>
#include <QVariantList>

namespace {

constexpr int kThumbRowHeight = 80;

// The returned list holds the small copy first and look 0 next, an order finishDoThings relies on.
// With a filter count of 13 that is 1 + 14 = 15 entries. A job stopped early returns an empty
// value, which the size check there rejects.
QVariant filterThumbnailsJob(CThreadForDoThings& job, const QVariant& parameters, const QString&)
{
    const QImage image = parameters.value<QImage>();
    const QImage current = CFunction::changeImageToScreenSize(image);
    // The large view can show the reduced picture before the row is done.
    job.threadInDoFlushTheDataCall(current);
    if (!job.checkFunc())
        return {};
    const ImageFilterProcessViewController::Thumbnails made = ImageFilterProcessViewController::makeThumbnails(current);
    QVariantList out{made.smallImage};
    for (const QImage& look : made.looks)
        out << look;
    return out;
}

} // namespace

ImageFilterProcessViewController::ImageFilterProcessViewController(ImageFitlerProcessDelegate* delegate,
                                                                   const QImage& image)
    : CBaseViewController(CFunction::changeNibName(QStringLiteral("ImageFilterProcessViewController"))),
      m_Delegate(delegate), m_Given(image)
{
    // Each page's job has a key of its own: a page let go of closes only its job.
    static int pageCount = 0;
    m_JobKey = QString::fromLatin1(kThumbnailsKey) + QString::number(++pageCount);
    CThreadForDoThingsManager::createNewThreadForDoThings(QVariant(image), m_JobKey, this, filterThumbnailsJob);
}

// The job was given this page as its delegate, so it is closed before the page is gone.
ImageFilterProcessViewController::~ImageFilterProcessViewController()
{
    CThreadForDoThingsManager::closeOneThreadByKey(m_JobKey);
}

ImageFilterProcessViewController* ImageFilterProcessViewController::createImageFilterProcessViewController(
    ImageFitlerProcessDelegate* delegate, const QImage& andImage)
{
    return new ImageFilterProcessViewController(delegate, andImage);
}

QImage ImageFilterProcessViewController::changeImage(int position, QWidget*, const QImage& andImage)
{
    return ImageUtil::changeImage(position, andImage);
}

QSize ImageFilterProcessViewController::thumbnailViewSize(const QSize& thumbnail)
{
    return QSize(qMax(thumbnail.width(), 40), qMax(thumbnail.height(), 40));
}

ImageFilterProcessViewController::Thumbnails ImageFilterProcessViewController::makeThumbnails(const QImage& current)
{
    Thumbnails t;
    t.currentImage = current;
    // A null picture yields no looks, so the job's list has a single entry and finishDoThings
    // drops it.
    if (current.isNull())
        return t;
    t.smallImage = CFunction::changeImage(current, QSizeF(ImageUtil::thumbnailSize(current.size())));
    // The count itself is included because position 0 is the unchanged look: a count of 13 gives
    // 14 entries, and index i in looks is the number a tap later passes to changeImage.
    for (int i = 0; i <= ImageUtil::kFilterCount; ++i)
        t.looks << changeImage(i, nullptr, t.smallImage);
    return t;
}

void ImageFilterProcessViewController::loadView()
{
    CBaseViewController::loadView();
    m_Root = new platform::ImageView(m_ContentViewForAllInterface());
    m_Root->setObjectName(QStringLiteral("rootImageView"));
    m_Root->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
}

void ImageFilterProcessViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    m_Confirm = CImageEditBar::setUpBar(this, [this] { fitlerDone(); });
    if (!m_Current.isNull())
        m_Root->setImage(m_Current);
    buildThumbnailRow();
}

void ImageFilterProcessViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    // With content 800 high and a bottom safe area of 34, the row starts at 686 and the large view
    // gets the space above it.
    const int rowY = content->height() - kThumbRowHeight - int(CHardWare::safeAreaBottom());
    m_Root->setGeometry(0, 0, content->width(), qMax(0, rowY));
    if (m_Scroller)
        m_Scroller->setGeometry(0, rowY, content->width(), kThumbRowHeight);
}

void ImageFilterProcessViewController::gotoBackDoSomething()
{
    CThreadForDoThingsManager::closeOneThreadByKey(m_JobKey);
}

void ImageFilterProcessViewController::showCurrent(const QImage& current)
{
    m_Current = current;
    if (m_Root)
        m_Root->setImage(current);
}

void ImageFilterProcessViewController::buildThumbnailRow()
{
    // Both viewDidLoad and finishDoThings call this, since either may come last. It does nothing
    // until looks and view both exist, and the m_Scroller test prevents a second row.
    if (m_Scroller || m_Looks.isEmpty() || !isViewLoaded())
        return;
    m_Scroller = CImageEditBar::createRow(new QScrollArea, m_ContentViewForAllInterface());
    // Its thumbnails are tapped: what floats over the page keeps off the row.
    CControlPlaces::markAsControl(m_Scroller);
    m_Scroller->setObjectName(QStringLiteral("scrollerView"));
    QWidget* strip = CImageEditBar::rowStrip(m_Scroller);
    const QSize view = thumbnailViewSize(m_Small.size());
    int x = 10;
    for (int i = 0; i < m_Looks.size(); ++i) {
        // Thumbnails 60 wide stand at 10, 78, 146 and so on. The last x is still needed after the
        // loop for the strip's width.
        x = 10 + i * (view.width() + 8);
        auto* thumb = new platform::ImageView(m_Looks.at(i), strip);
        thumb->setObjectName(QStringLiteral("thumbnail%1").arg(i));
        thumb->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
        thumb->setUserInteractionEnabled(true);
        thumb->setGeometry(x, 10, view.width(), view.height());
        auto* tap = new platform::TapGestureRecognizer(
            [this, i](platform::GestureRecognizer* g) {
                if (g->state() == platform::GestureRecognizer::State::Ended)
                    setImageStyle(i);
            },
            thumb);
        tap->addToView(thumb);
        thumb->show();
        m_ThumbViews << thumb;
    }
    strip->setFixedSize(x + view.width() + 10, kThumbRowHeight);
    // The page may have been laid out before the row existed, so the new row is placed now.
    viewWillLayoutSubviews();
}

void ImageFilterProcessViewController::setImageStyle(int tag)
{
    if (m_Current.isNull())
        return;
    // Each look starts from m_Current, not from the picture on show, so looks do not add up and
    // tag 0 brings the unfiltered picture back.
    m_Root->setImage(changeImage(tag, m_Root, m_Current));
}

void ImageFilterProcessViewController::fitlerDone()
{
    // Confirmed before the worker had reduced the picture: reduce it here.
    if (m_Current.isNull())
        showCurrent(CFunction::changeImageToScreenSize(m_Given));
    if (m_Delegate)
        m_Delegate->imageFitlerProcessDone(m_Root->image());
    gotoBack();
}

void ImageFilterProcessViewController::threadInDoFlushTheData(const DoThingsResult& result)
{
    if (result.key != m_JobKey || !result.obj || !result.obj->checkFunc())
        return;
    // fitlerDone may already have reduced the picture itself; a copy arriving later is then
    // ignored.
    if (m_Current.isNull())
        showCurrent(result.data.value<QImage>());
}

void ImageFilterProcessViewController::finishDoThings(const DoThingsResult& result)
{
    if (result.key != m_JobKey || !result.obj || !result.obj->checkFunc())
        return;
    const QVariantList list = result.data.toList();
    if (list.size() != ImageUtil::kFilterCount + 2)
        return;
    m_Small = list.first().value<QImage>();
    // Entry 0 was the small copy, so list entry i becomes look i - 1.
    for (int i = 1; i < list.size(); ++i)
        m_Looks << list.at(i).value<QImage>();
    buildThumbnailRow();
}
