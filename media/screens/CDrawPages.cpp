/*
 * Opens the drawing page or the bubble page over another controller and passes the finished
 * picture to the caller's function. Each page is created without a delegate and given one
 * afterwards, because the CDrawPagesResult that serves as delegate needs the page as its parent.
 */
#include "media/screens/CDrawPages.h"

#include "appearance/CEffectManager.h"
#include "media/screens/ACEViewController.h"
#include "media/screens/CBubbleController.h"

#include <QObject>
#include <QPointer>

namespace {

// Hands a page's result to the caller's function and closes the page; a
// child of the page, so it lives exactly as long.
class CDrawPagesResult : public QObject, public ACEViewControllerDelegate, public CBubbleControllerDelegate {
public:
    CDrawPagesResult(CBaseViewController* page, std::function<void(QImage)> done)
        : QObject(page), m_Page(page), m_Done(std::move(done))
    {
    }
    void imageDrawProcessDone(const QImage& image, const QList<CDrawingStroke>&) override { finish(image, true); }
    // The bubble page closes itself.
    void imageBubbleDone(const QImage& image) override { finish(image, false); }

private:
    void finish(const QImage& image, bool close)
    {
        // The caller's function may destroy the page and this child with it, so a local guarded
        // pointer is tested afterwards instead of the member.
        QPointer<CBaseViewController> page = m_Page;
        if (m_Done)
            m_Done(image);
        // The drawing page is closed here; CBubbleController::cutDone calls gotoBack itself, and a
        // second call would come on top of it.
        if (close && page)
            page->gotoBack();
    }
    QPointer<CBaseViewController> m_Page;
    std::function<void(QImage)> m_Done;
};

} // namespace

void openDrawPage(const QImage& image, platform::ViewController* over, std::function<void(QImage)> done,
                  int sizeType)
{
    ACEViewController* page = ACEViewController::createACEViewController(nullptr, image, sizeType);
    page->m_Delegate = new CDrawPagesResult(page, std::move(done));
    CEffectManager::presentViewControllerEffect(page, over);
}

void openBubblePage(const QImage& image, platform::ViewController* over, std::function<void(QImage)> done)
{
    CBubbleController* page = CBubbleController::createBubbleController(image, nullptr);
    page->m_Delegate = new CDrawPagesResult(page, std::move(done));
    CEffectManager::presentViewControllerEffect(page, over);
}
