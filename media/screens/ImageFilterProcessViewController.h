#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "foundation/ui/DoThingsResult.h"

#include <QImage>
#include <QList>
#include <QSize>

class QScrollArea;
namespace platform {
class BarButtonItem;
class ImageView;
}

// Receives the filtered picture of the filter page.
class ImageFitlerProcessDelegate {
public:
    virtual ~ImageFitlerProcessDelegate() = default;
    virtual void imageFitlerProcessDone(const QImage& image) {}
};

// The filter page: the picture reduced to the screen's size, a row of
// fourteen thumbnails (the unchanged look and the thirteen colour looks on
// a small copy) and the look of the tapped thumbnail on the large picture.
// The reduced and small copies and the thumbnails are made on a worker, so
// a large picture does not hold the page up.
class ImageFilterProcessViewController : public CBaseViewController, public CThreadForDoThingsDelegate {
    Q_OBJECT
public:
    // The start of each page's own job key.
    static constexpr const char* kThumbnailsKey = "filterThumbnails";

    static ImageFilterProcessViewController* createImageFilterProcessViewController(ImageFitlerProcessDelegate* delegate,
                                                                                    const QImage& andImage);
    ImageFilterProcessViewController(ImageFitlerProcessDelegate* delegate, const QImage& image);
    ~ImageFilterProcessViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;

    // Look `position` of the picture: the picture itself for 0 and past the
    // last look (the view argument is not used).
    static QImage changeImage(int position, QWidget* imageView, const QImage& andImage);
    // A tap on thumbnail `tag`: its look on the reduced picture.
    void setImageStyle(int tag);
    // The confirm action.
    void fitlerDone();

    void finishDoThings(const DoThingsResult& result) override;
    void threadInDoFlushTheData(const DoThingsResult& result) override;

    // The view size of a thumbnail: the thumbnail size, at least 40 each way.
    static QSize thumbnailViewSize(const QSize& thumbnail);
    // What the worker makes from a picture: the reduced copy, the small
    // copy and the fourteen looks of it (any thread).
    struct Thumbnails {
        QImage currentImage;
        QImage smallImage;
        QList<QImage> looks;
    };
    static Thumbnails makeThumbnails(const QImage& image);

    bool isThumbnailsReady() const { return !m_Looks.isEmpty(); }
    QImage currentImage() const { return m_Current; }
    QImage smallImage() const { return m_Small; }
    platform::ImageView* rootImageView() const { return m_Root; }
    QScrollArea* scrollerView() const { return m_Scroller; }
    QList<platform::ImageView*> thumbnailViews() const { return m_ThumbViews; }
    platform::BarButtonItem* m_OperationButtonItem() const { return m_Confirm; }

private:
    void showCurrent(const QImage& current);
    void buildThumbnailRow();

    ImageFitlerProcessDelegate* m_Delegate = nullptr;
    QImage m_Given;
    QString m_JobKey;
    QImage m_Current;
    QImage m_Small;
    QList<QImage> m_Looks;
    platform::ImageView* m_Root = nullptr;
    QScrollArea* m_Scroller = nullptr;
    QList<platform::ImageView*> m_ThumbViews;
    platform::BarButtonItem* m_Confirm = nullptr;
};
