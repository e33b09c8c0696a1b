/*
 * Dresses a navigation bar in the current skin. On a phone
 * didChangeBackImageForNavigationController hands over to didChangeBackImageForIOS7, which makes
 * the bar see-through or gives it a flat colour; on other devices the bar takes a picture cut by
 * getBackImage, or the colour. The cut pictures are kept in two slots shared by all bars, one per
 * orientation. They must be emptied when the skin's picture changes, because a slot is checked for
 * its width alone.
 */
#include "appearance/MyNavigationBar.h"

#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"

namespace {
QImage g_Portrait;
QImage g_Landscape;
} // namespace

void MyNavigationBar::clearSaveNavigationBarImage()
{
    g_Portrait = QImage();
    g_Landscape = QImage();
}

QImage MyNavigationBar::getBackImage(platform::NavigationBar* bar)
{
    const bool landscape = CGlobals::getGlobals()->getIsAutoRotateToLeftRight();
    QImage& slot = landscape ? g_Landscape : g_Portrait;
    const int width = bar ? bar->width() : platform::Device::screenSize().width();
    // Widths are compared in points: a slot 640 pixels wide at a ratio of 2 counts as 320. Bars of
    // different widths in one orientation replace each other's picture.
    if (slot.isNull() || int(slot.width() / slot.devicePixelRatio()) != width) {
        const QImage back = CSkinManager::getSkinManager()->backImage();
        // Without a skin picture the slot is left as it was and the next call tries again.
        if (back.isNull())
            return {};
        slot = CFunction::getTheFrameImageDirect(back, QRectF(0, 0, width, 64), 1.0);
    }
    return slot;
}

void MyNavigationBar::didChangeBackImageForIOS7(platform::NavigationBar* bar)
{
    if (!bar)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    platform::NavigationBar::Appearance appearance;
    appearance.noBackgroundEffect = true;
    // Both branches set the same five properties of the bar, so one that switches between picture
    // and colour keeps nothing of its former look. A property added to one branch needs its
    // counterpart in the other.
    if (skin->getBackGroundUseImage()) {
        // The screen's skinned background shows through the bar.
        bar->setTranslucent(true);
        bar->setBackgroundImage(QImage());
        bar->setShadowImageHidden(true);
        bar->setBarTintColor(QColor());
        bar->setBackgroundColor(Qt::transparent);
    } else {
        bar->setTranslucent(false);
        bar->setBackgroundImage(QImage());
        bar->setBackgroundColor(QColor());
        bar->setShadowImageHidden(false);
        bar->setBarTintColor(skin->navigationBarcolor());
        appearance.backgroundColor = skin->navigationBarcolor();
    }
    bar->setTintColor(skin->clickTextColor());
    bar->setStandardAppearance(appearance);
    bar->setScrollEdgeAppearance(appearance);
}

void MyNavigationBar::didChangeBackImageForNavigationController(platform::NavigationBar* bar)
{
    if (!bar)
        return;
    if (platform::Device::isPhone()) {
        didChangeBackImageForIOS7(bar);
        return;
    }
    CSkinManager* skin = CSkinManager::getSkinManager();
    if (skin->getBackGroundUseImage()) {
        bar->setBackgroundImage(getBackImage(bar));
    } else {
        // Drops the picture an earlier skin may have left on the bar.
        bar->setBackgroundImage(QImage());
        bar->setBarTintColor(skin->navigationBarcolor());
        bar->setBackgroundColor(skin->navigationBarcolor());
    }
}
