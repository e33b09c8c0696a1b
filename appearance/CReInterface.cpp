/*
 * Turns a text or an image plus a callback into a skinned button inside a bar item, and also
 * builds navigation titles and section headers. The change functions refit an item the caller
 * already has and do nothing when it is null, while the create functions return a new one. Both go
 * through textButton or imageButton, which size the button before skinning it, and then through
 * install, which freezes that size and hands the button to the item. Button and title styling is
 * applied once while building, so a later skin or language change needs another call.
 */
#include "appearance/CReInterface.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"

#include <QPainter>

namespace {

// An empty action is allowed and gives a button whose tap does nothing. The lambda keeps its own
// copy of the action, and the connection ends with the button.
platform::Button* makeButton(CReInterface::Action action)
{
    auto* b = new platform::Button;
    b->setBackgroundColor(Qt::transparent);
    QObject::connect(b, &QAbstractButton::clicked, b, [action] {
        if (action)
            action();
    });
    return b;
}

// An empty name or an image that cannot be loaded leaves the button without a background. The caps
// that stay unstretched are a third of the width on the left and a quarter on the right, cut to
// whole points: a 30 point image keeps 10 and 7, and the 13 between them stretch.
void setStretchBackground(platform::Button* b, const QString& name)
{
    if (name.isEmpty())
        return;
    const QImage img = CImageManager::getOrCreatePubImage(name, true);
    if (img.isNull())
        return;
    const QSizeF s = platform::ImageRendering::pointSize(img);
    b->setBackgroundImage(img, platform::Button::Normal, QMargins(int(s.width() / 3), 0, int(s.width() / 4), 0));
}

// The button must already have its final size, because both the fixed size and the accessibility
// frame are taken from its current geometry.
void install(platform::BarButtonItem* item, platform::Button* b, bool fixedSize)
{
    if (fixedSize)
        b->setFixedSize(b->size());
    item->setCustomView(b);
    item->setAccessibilityFrame(b->geometry());
}

// The same sizeOrType measures the text and styles the button; different values would let the
// title outgrow the width computed for it.
platform::Button* textButton(const QString& text, CReInterface::Action action, int sizeOrType,
                             const QString& bkImage, int borderType)
{
    platform::Button* b = makeButton(std::move(action));
    b->resize(CReInterface::textButtonWidth(text, sizeOrType), CReInterface::buttonHeight());
    b->setTitle(text);
    setStretchBackground(b, bkImage);
    CSkinManager::changeButtonText(b, sizeOrType, borderType);
    return b;
}

platform::Button* imageButton(const QImage& image, CReInterface::Action action, const QString& bkImage,
                              int borderType)
{
    platform::Button* b = makeButton(std::move(action));
    const int extra = platform::Device::isPad() ? 15 : 8;
    // The button is never narrower than it is high, so a small icon still gets a square to tap. On
    // a phone a 16 point icon gives 16 + 8 = 24, which is raised to at least 30.
    const int w = int(std::ceil(platform::ImageRendering::pointSize(image).width())) + extra;
    b->resize(qMax(w, CReInterface::buttonHeight()), CReInterface::buttonHeight());
    b->setImage(image);
    setStretchBackground(b, bkImage);
    CSkinManager::changeButtonText(b, 2, borderType);
    return b;
}

} // namespace

// The skin's extra height counts on phones only: an extra of 4 gives 34 there, while a pad stays
// at 40.
int CReInterface::buttonHeight()
{
    return platform::Device::isPad() ? 40 : 30 + CSkinManager::addTheHeightUseTextSizeForButton();
}

// The measured width is rounded up before the padding is added, so a fraction of a point cannot
// clip the last letter: 41.2 becomes 42, then 62 on a phone or 72 on a pad.
int CReInterface::textButtonWidth(const QString& text, int sizeOrType)
{
    const qreal w = CSkinManager::getStringSize(text, sizeOrType).width();
    return int(std::ceil(w)) + (platform::Device::isPad() ? 30 : 20);
}

void CReInterface::changeBarButtonItem(platform::BarButtonItem* item, const QString& text, Action action,
                                       int sizeOrType, const QString& bkImage, int borderType)
{
    if (!item)
        return;
    install(item, textButton(text, std::move(action), sizeOrType, bkImage, borderType), true);
}

void CReInterface::changeInterfaceBarBorderButtonItemNormal(platform::BarButtonItem* item, const QString& text,
                                                            Action action)
{
    changeBarButtonItem(item, text, std::move(action), 2, QString(), 1);
}

// Differs from the normal bordered item in its border type, 2 instead of 1, and in taking its text
// from the language table at the time of the call.
void CReInterface::changeNormalBackBorderButtonItem(platform::BarButtonItem* item, Action action)
{
    changeBarButtonItem(item, CLanguageManager::getGlobalValueByKey(QStringLiteral("goBack")), std::move(action), 2,
                        QString(), 2);
}

// The item is created without a parent, so the caller has to pass it on or delete it.
platform::BarButtonItem* CReInterface::createBarButtonItem(const QString& text, Action action, int sizeOrType,
                                                           const QString& imagePath, int borderType)
{
    auto* item = new platform::BarButtonItem;
    install(item, textButton(text, std::move(action), sizeOrType, imagePath, borderType), true);
    return item;
}

platform::BarButtonItem* CReInterface::createBarBorderButtonItemNormalSize(const QString& text, Action action)
{
    return createBarButtonItem(text, std::move(action), 2, QString(), 1);
}

platform::BarButtonItem* CReInterface::createNormalBackBorderButtonItem(Action action)
{
    return createNormalBackBorderButtonItem(std::move(action),
                                            CLanguageManager::getGlobalValueByKey(QStringLiteral("goBack")));
}

platform::BarButtonItem* CReInterface::createNormalBackBorderButtonItem(Action action, const QString& text)
{
    return createBarButtonItem(text, std::move(action), 2, QString(), 2);
}

void CReInterface::changeBarButtonItemWithImage(platform::BarButtonItem* item, const QImage& image, Action action,
                                                const QString& bkImage, int borderType)
{
    if (!item)
        return;
    install(item, imageButton(image, std::move(action), bkImage, borderType), true);
}

void CReInterface::changeBarBorderButtonItemWithImage(platform::BarButtonItem* item, const QImage& tempImage,
                                                      Action action)
{
    if (!item)
        return;
    // The image becomes a template first, so that the tint set below colours its shape instead of
    // its own colours being drawn.
    platform::Button* b = imageButton(
        platform::ImageRendering::withMode(tempImage, platform::ImageRendering::Mode::Template), std::move(action),
        QString(), 1);
    // The tint comes after imageButton has applied the skin, so it has the last word. It is a
    // fixed colour from the current skin.
    b->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    install(item, b, true);
}

void CReInterface::changeNavigationBarTitle(const QString& text, platform::NavigationItem* item, int sizeOrType)
{
    if (!item)
        return;
    auto* label = new platform::Label;
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(20);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setBackgroundColor(Qt::transparent);
    // The width follows the skin's measure of the text for sizeOrType plus 10 points of slack:
    // 120.3 gives 121 + 10 = 131.
    const int w = int(std::ceil(CSkinManager::getStringSize(text, sizeOrType).width())) + 10;
    label->resize(w, 44);
    CSkinManager::changeTextNavigationBarColorLabel(label, sizeOrType, text);
    // The skin call may have replaced the font, so bold is set again on a copy of the label's
    // current font, which keeps the family and size chosen there.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setObjectName(QStringLiteral("NavigationTitle"));
    // The item gets the plain text as well as the label, so its title can still be read as a
    // string.
    item->setTitle(text);
    item->setTitleView(label);
}

void CReInterface::changeNavigationBarTitleNormal(const QString& text, platform::NavigationItem* item)
{
    changeNavigationBarTitle(text, item, 4);
}

namespace {
// A section header: a faint band with the title in the dimmed label style.
class SectionView : public QWidget {
public:
    using QWidget::QWidget;
    // Stays null until getSectionView has finished the label, which is why resizeEvent checks it.
    platform::Label* label = nullptr;

protected:
    // The colour is read at each paint, so the band follows a skin change at its next repaint.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), CSkinManager::getSkinManager()->textNoMoreImportColor());
    }
    void resizeEvent(QResizeEvent*) override
    {
        // The label keeps 15 points free on both sides; the lower bound of 0 covers views narrower
        // than 30 points.
        if (label)
            label->setGeometry(15, 0, qMax(0, width() - 30), height());
    }
};
} // namespace

// The header starts as wide as the screen and relays its label when the list gives it another
// width. It has no parent, so ownership passes to the caller.
QWidget* CReInterface::getSectionView(const QString& title)
{
    const int w = platform::Device::screenSize().width();
    const int h = CSkinManager::addTheHeightUseTextSizeForTableSection() + (platform::Device::isPad() ? 30 : 20);
    auto* view = new SectionView;
    view->resize(w, h);
    auto* label = new platform::Label(view);
    // Placed by hand because the view does not know its label yet and could not lay it out in a
    // resize.
    label->setGeometry(15, 0, w - 30, h);
    label->setBackgroundColor(Qt::transparent);
    CSkinManager::changeNormalLabelNoImportColorText(label);
    label->setText(title);
    view->label = label;
    return view;
}
