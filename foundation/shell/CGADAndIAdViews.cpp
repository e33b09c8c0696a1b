/*
 * Puts a tappable strip on a controller's view and fills it at random from a stored notice or the
 * list of apps. Creating a banner leads through planAds to createSelfIdView, which builds the
 * strip once, attaches it to the view and starts the timer. Each tick picks new content, and with
 * it the address that a tap later opens. Whether the strip is seen rests on two flags, content
 * present and not hidden, which are applied in one place. An event filter on the view moves the
 * strip when the view is resized.
 */
#include "foundation/shell/CGADAndIAdViews.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CMyAppController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"

#include <QEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

namespace {

// A function-local static, so it exists from the first call on and is shared by every banner.
std::optional<CGADAndIAdViews::Notice>& bannerNoticeOverride()
{
    static std::optional<CGADAndIAdViews::Notice> notice;
    return notice;
}

std::function<quint32()>& bannerRandom()
{
    static std::function<quint32()> random;
    return random;
}

quint32 bannerNextRandom()
{
    const auto& random = bannerRandom();
    return random ? random() : QRandomGenerator::global()->generate();
}

// The strip: a tap anywhere on it.
class CGADBannerStrip : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that got the press, even when the pointer has left
        // it, so the position is checked: sliding off the strip before letting go cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }
};

} // namespace

// The controller becomes the QObject parent, so the banner is deleted with it at the latest. A
// system version that does not read as a number gives 0.
CGADAndIAdViews::CGADAndIAdViews(CAnimationViewController* controller)
    : QObject(controller), m_Controller(controller), m_Pad(platform::Device::isPad()),
      m_Version(QSysInfo::productVersion().toDouble())
{
}

CGADAndIAdViews::~CGADAndIAdViews()
{
    // The strip is a child of the controller's view, not of the banner, so it is deleted here by
    // hand. If the view went first, the QPointer is already null and the delete does nothing.
    closeTimer();
    delete m_View.data();
}

CGADAndIAdViews* CGADAndIAdViews::createGAdOrSelfView(CAnimationViewController* controller, const QString&,
                                                      const QString&, const QPoint& point)
{
    return createSelfAdView(controller, point);
}

CGADAndIAdViews* CGADAndIAdViews::createSelfAdView(CAnimationViewController* controller, const QPoint& point)
{
    auto* banner = new CGADAndIAdViews(controller);
    // Must be set before planAds, which places the strip and works out its bottom gap from this
    // point.
    banner->m_Start = point;
    banner->planAds();
    return banner;
}

int CGADAndIAdViews::bannerHeight()
{
    return platform::Device::isPad() ? 90 : 50;
}

void CGADAndIAdViews::setNoticeForTesting(const std::optional<Notice>& notice)
{
    bannerNoticeOverride() = notice;
}

void CGADAndIAdViews::setRandomForTesting(std::function<quint32()> random)
{
    bannerRandom() = std::move(random);
}

CGADAndIAdViews::Notice CGADAndIAdViews::storedNotice()
{
    if (bannerNoticeOverride())
        return *bannerNoticeOverride();
    CGlobals* g = CGlobals::getGlobals();
    return {g->getSaveNotifyTitle(), g->getSaveNotifyValue(), g->getSaveNotifyUrl(), g->getLinkType()};
}

void CGADAndIAdViews::planAds()
{
    createSelfIdView();
}

void CGADAndIAdViews::createSelfIdView()
{
    if (!m_Controller)
        return;
    QWidget* host = m_Controller->view();
    // Later calls skip this block and only attach the strip again if needed and restart a stopped
    // timer. After destroyAds the pointer is null, so the strip is built anew.
    if (!m_View) {
        auto* strip = new CGADBannerStrip;
        strip->setObjectName(QStringLiteral("m_SelfIdView"));
        strip->setAttribute(Qt::WA_StyledBackground, true);
        strip->setAutoFillBackground(true);
        strip->setCursor(Qt::PointingHandCursor);
        strip->onTap = [this] { doViewTap(); };
        m_View = strip;
        m_Image = new platform::ImageView(strip);
        m_Image->setObjectName(QStringLiteral("bannerImage"));
        m_Image->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
        m_Title = new platform::Label(strip);
        m_Title->setObjectName(QStringLiteral("bannerTitle"));
        m_Detail = new platform::Label(strip);
        m_Detail->setObjectName(QStringLiteral("bannerDetail"));
        const int height = bannerHeight();
        // The gap is kept instead of y, so that a resize can restore it: a 50-high strip at y 550
        // in a view of 600 has gap 0, and at height 800 it moves to 800 - 0 - 50 = 750.
        m_BottomGap = host->height() - (m_Start.y() + height);
        strip->setGeometry(m_Start.x(), m_Start.y(), host->width(), height);
        changeSkinDoForSelfView();
        changeSelfIDDatas();
        host->installEventFilter(this);
    }
    // setParent leaves a widget hidden, so visibility is applied after it; the content was already
    // picked while the strip had no parent.
    if (!m_View->parentWidget()) {
        m_View->setParent(host);
        layoutSelfIdView();
        updateVisibility();
        m_View->raise();
    }
    startTimer();
}

void CGADAndIAdViews::layoutSelfIdView()
{
    if (!m_View)
        return;
    const int height = bannerHeight();
    const int width = m_View->width();
    const int imageX = m_Pad ? 15 : 10;
    const int imageSide = m_Pad ? 80 : 40;
    const int lineHeight = m_Pad ? 45 : 25;
    // Leaves 5 between picture and text: on a phone the picture ends at 10 + 40 = 50 and the text
    // starts at 50 + 10 - 5 = 55; on a pad these are 95 and 100.
    const int textX = height + imageX - 5;
    m_Image->setGeometry(imageX, 5, imageSide, imageSide);
    m_Title->setGeometry(textX, 0, qMax(0, width - textX), lineHeight);
    m_Detail->setGeometry(textX, lineHeight, qMax(0, width - textX), lineHeight);
}

bool CGADAndIAdViews::eventFilter(QObject* watched, QEvent* event)
{
    // As wide as the screen, at the same distance from its bottom.
    if (event->type() == QEvent::Resize && m_View && m_Controller && watched == m_Controller->view()) {
        QWidget* host = m_Controller->view();
        const int height = bannerHeight();
        m_View->setGeometry(m_View->x(), host->height() - m_BottomGap - height, host->width(), height);
        layoutSelfIdView();
    }
    // The base class returns false, so the view still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void CGADAndIAdViews::startTimer()
{
    // Keeps repeated calls from stacking timers, which would change the content faster.
    if (m_TimerObject)
        return;
    m_TimerObject = new QTimer(this);
    m_TimerObject->setInterval(kChangeIntervalMs);
    connect(m_TimerObject, &QTimer::timeout, this, &CGADAndIAdViews::changeSelfIDDatas);
    m_TimerObject->start();
}

void CGADAndIAdViews::closeTimer()
{
    delete m_TimerObject;
    m_TimerObject = nullptr;
}

void CGADAndIAdViews::changeSelfIDDatas()
{
    if (!m_View)
        return;
    const Notice notice = storedNotice();
    // A notice counts only when title, text and address are all filled in.
    const bool hasNotice = !notice.title.isEmpty() && !notice.text.isEmpty() && !notice.url.isEmpty();
    // An even random number shows the notice, an odd one an app. Without a notice no number is
    // drawn here.
    if (hasNotice && bannerNextRandom() % 2 == 0) {
        m_Image->setImage(CImageManager::getOrCreatePubImage(QStringLiteral("appicon/new.png"), false));
        m_Title->setText(notice.title);
        m_Detail->setText(notice.text);
        m_Url = notice.url;
        m_HasContent = true;
    } else {
        const QVariantMap apps = CMyAppController::loadAppDicts();
        const QStringList keys = CMyAppController::sortedKeys(apps);
        if (!keys.isEmpty()) {
            // The number is reduced to an index: 7 with 3 apps gives 7 % 3 = 1, the second key.
            // With no apps, the strip keeps what it had.
            const QVariantMap app = apps.value(keys.at(int(bannerNextRandom() % quint32(keys.size())))).toMap();
            m_Image->setImage(CImageManager::getOrCreatePubImage(CMyAppController::appIconName(app), false));
            m_Title->setText(CMyAppController::appName(app));
            m_Detail->setText(CMyAppController::appDesc(app));
            m_Url = CMyAppController::storeUrl(CMyAppController::appID(app));
            m_HasContent = true;
        }
    }
    updateVisibility();
}

void CGADAndIAdViews::updateVisibility()
{
    // Showing a widget without a parent would open it as a window of its own, so nothing happens
    // until the strip is attached.
    if (m_View && m_View->parentWidget())
        m_View->setVisible(m_HasContent && !m_Hidden);
}

void CGADAndIAdViews::doViewTap()
{
    if (m_Url.isEmpty())
        return;
    // The strip may be showing an app, so the notice's link type applies only if the address is
    // the notice's own. The notice is read again at the tap, not remembered from the last change.
    const Notice notice = storedNotice();
    if (m_Url == notice.url && notice.linkType == 1)
        CUseOpForPubFuncs::showWebViewPopController(CFunction::getNeedUseViewController(), m_Url);
    else
        CFunction::appOpenTheUrl(QUrl(m_Url));
}

void CGADAndIAdViews::changeSkinDoForSelfView()
{
    if (!m_View)
        return;
    QPalette palette = m_View->palette();
    palette.setColor(QPalette::Window, CSkinManager::getSkinManager()->specialBackColor2());
    m_View->setPalette(palette);
    CSkinManager::changeCellNormalLabelText(m_Title);
    CSkinManager::changeCellGreyLabelText(m_Detail);
}

void CGADAndIAdViews::hideAds()
{
    closeTimer();
    // The flag is needed besides stopping the timer, because a direct call of changeSelfIDDatas
    // would otherwise show the strip again.
    m_Hidden = true;
    updateVisibility();
}

void CGADAndIAdViews::showAds()
{
    m_Hidden = false;
    updateVisibility();
}

void CGADAndIAdViews::destroyAds()
{
    closeTimer();
    // The filter has to go before a later createSelfIdView installs it again with a new strip.
    if (m_Controller && m_Controller->isViewLoaded())
        m_Controller->view()->removeEventFilter(this);
    delete m_View.data();
    // The picture and labels were children of the strip and died with it. These plain pointers
    // must be cleared by hand, while m_View clears itself.
    m_Image = nullptr;
    m_Title = nullptr;
    m_Detail = nullptr;
}
