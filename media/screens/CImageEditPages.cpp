/*
 * Opens the crop, filter and blur pages and brings their different delegate calls down to one
 * function. Each opener gives presentEditPage a small factory; that makes a CImageEditPageResult,
 * creates the page with it as delegate, ties its life to the page and presents the page. A
 * confirmed picture then goes through hand() to the caller.
 */
#include "media/screens/CImageEditPages.h"

#include "appearance/CEffectManager.h"
#include "media/screens/CBlurEditController.h"
#include "media/screens/CropTestViewController.h"
#include "media/screens/ImageFilterProcessViewController.h"

#include <QObject>

#include <utility>

namespace {

// The delegate of one page, living as long as the page, handing its result
// to the caller's function.
class CImageEditPageResult : public QObject,
                             public CropTestViewControllerDelegate,
                             public ImageFitlerProcessDelegate,
                             public CBlurEditControllerDelegate {
public:
    CImageEditPageResult(CImageEditPages::Done done, QObject* page) : QObject(page), m_Done(std::move(done)) {}
    void imageCutProcessDone(const QImage& image) override { hand(image); }
    void imageFitlerProcessDone(const QImage& image) override { hand(image); }
    void imageBlurEditDone(const QImage& image) override { hand(image); }

private:
    void hand(const QImage& image)
    {
        // The function is taken out of m_Done before it runs, so a second confirmation, even one
        // arriving during the call, finds it empty and does nothing.
        if (Done done = std::exchange(m_Done, nullptr))
            done(image);
    }
    using Done = CImageEditPages::Done;
    Done m_Done;
};

// The delegate has to exist before the page, because the factory passes it on, so it starts
// without a parent and gets the page as parent afterwards. The factory runs inside this call,
// which is why the openers' lambdas may capture the image by reference.
template <typename Page, typename Make>
platform::ViewController* presentEditPage(platform::ViewController* over, CImageEditPages::Done done, Make make)
{
    auto* result = new CImageEditPageResult(std::move(done), nullptr);
    Page* page = make(result);
    // Without this parent nothing would delete the delegate when the page goes.
    result->setParent(page);
    CEffectManager::presentViewControllerEffect(page, over);
    return page;
}

} // namespace

platform::ViewController* CImageEditPages::openCropPage(const QImage& image, platform::ViewController* over, Done done)
{
    return presentEditPage<CropTestViewController>(over, std::move(done), [&](CImageEditPageResult* r) {
        return CropTestViewController::createCropTestViewController(image, r);
    });
}

platform::ViewController* CImageEditPages::openFilterPage(const QImage& image, platform::ViewController* over,
                                                          Done done)
{
    return presentEditPage<ImageFilterProcessViewController>(over, std::move(done), [&](CImageEditPageResult* r) {
        return ImageFilterProcessViewController::createImageFilterProcessViewController(r, image);
    });
}

platform::ViewController* CImageEditPages::openBlurPage(const QImage& image, platform::ViewController* over, Done done)
{
    return presentEditPage<CBlurEditController>(over, std::move(done), [&](CImageEditPageResult* r) {
        return CBlurEditController::createBlurEditController(r, image);
    });
}
