/*
 * Shows five images as the items of a key and recolours them from the current skin. Names are
 * loaded once into m_Images, and refreshImages scales and tints them into the labels whenever the
 * size, selection or skin changes. Names, images, keys and labels share one index, 0 to 4, which
 * is also the index the touch handling of the base class selects.
 */
#include "editor/text/KOSwipeButtonForImages.h"

#include "appearance/CImageManager.h"
#include "editor/engine/CCodeSkin.h"
#include "platform/core/ImageRendering.h"

#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>

// The copy comes last because it is built from the frame, keys and image names set before it. The
// key is returned without a parent, so the caller has to give it one or delete it.
KOSwipeButtonForImages* KOSwipeButtonForImages::createKOSwipeButtonForImages(const QRect& frame,
                                                                             const QStringList& keys,
                                                                             const QStringList& imageNames,
                                                                             KOSwipeButtonBaseDelegate* delegate,
                                                                             bool IsHaveCopySwipeButton)
{
    auto* key = new KOSwipeButtonForImages;
    key->setGeometry(frame);
    key->setDelegate(delegate);
    key->m_SaveKeys = keys;
    key->setTheImageNames(imageNames);
    if (IsHaveCopySwipeButton)
        key->createKoSwipeButtonForHaveFiveItem();
    return key;
}

KOSwipeButtonForImages::KOSwipeButtonForImages(QWidget* parent) : KOSwipeButtonForHaveFiveItem(parent)
{
    for (int i = 0; i < 5; ++i)
        m_FiveItems.append(createOneImageView(i));
    layoutItems();
}

QWidget* KOSwipeButtonForImages::createOneImageView(int index)
{
    auto* view = new QLabel(this);
    view->setObjectName(QStringLiteral("item%1").arg(index));
    view->setAlignment(Qt::AlignCenter);
    // Touches pass through the label to the key, which measures the whole drag.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setAutoFillBackground(false);
    return view;
}

QImage KOSwipeButtonForImages::loadKeyImage(const QString& name)
{
    return CImageManager::loadImageFile(CImageManager::imageFilePath(name, true));
}

void KOSwipeButtonForImages::setTheImageNames(const QStringList& imageNames)
{
    m_ImageNames = imageNames;
    m_Images.clear();
    // An image that fails to load still takes its place as a null image, so later items keep their
    // index.
    for (const QString& name : imageNames)
        m_Images.append(loadKeyImage(name));
    refreshImages();
}

void KOSwipeButtonForImages::refreshImages()
{
    const CCodeSkin skin = CCodeSkin::current();
    const qreal dpr = devicePixelRatioF();
    m_Drawn.resize(m_FiveItems.size());
    for (int i = 0; i < m_FiveItems.size(); ++i) {
        auto* view = static_cast<QLabel*>(m_FiveItems[i]);
        // A list shorter than five gives a null image here, which leaves the label empty.
        const QImage image = m_Images.value(i);
        if (image.isNull() || view->width() <= 0 || view->height() <= 0) {
            view->setPixmap(QPixmap());
            // Clearing the record makes the item draw again once it has an image and a size.
            m_Drawn[i] = {};
            continue;
        }
        // Aspect fit, drawn as a template in the tint; an item drawn from
        // the same image at the same size in the same tint stays.
        const QColor tint = i == m_SelectIndex ? skin.clickTextColor : skin.textColor;
        // The cache key stands for the image's content, so a newly loaded image is drawn again
        // even under the same name.
        const Drawn drawn{image.cacheKey(), view->size(), dpr, tint.rgba()};
        if (m_Drawn[i] == drawn)
            continue;
        m_Drawn[i] = drawn;
        // Scaled in device pixels: a square image in a 20 x 15 label at ratio 2 fits a 40 x 30 box
        // and becomes 30 x 30 pixels, shown 15 x 15.
        const QSize fit = image.size().scaled(view->size() * dpr, Qt::KeepAspectRatio);
        QImage scaled = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage tinted = platform::ImageRendering::tinted(scaled, tint);
        tinted.setDevicePixelRatio(dpr);
        view->setPixmap(QPixmap::fromImage(tinted));
    }
}

void KOSwipeButtonForImages::resizeEvent(QResizeEvent* event)
{
    // The base class sizes the labels first; the images are then fitted to those sizes.
    KOSwipeButtonForHaveFiveItem::resizeEvent(event);
    refreshImages();
}

void KOSwipeButtonForImages::createKoSwipeButtonForHaveFiveItem()
{
    // Passing false keeps the copy from making a copy of itself without end.
    setCopySelf(createKOSwipeButtonForImages(geometry(), m_SaveKeys, m_ImageNames, nullptr, false));
}

void KOSwipeButtonForImages::applySelectIndex(int index)
{
    if (index == m_SelectIndex)
        return;
    m_SelectIndex = index;
    // Just the items that lose or gain the highlight get a new tint; the others match their record
    // and are skipped.
    refreshImages();
}

QString KOSwipeButtonForImages::textToSend() const
{
    // An item without an image name sends nothing, even if it has a key: with three names and five
    // keys, index 4 gives an empty text.
    if (m_SelectIndex < 0 || m_SelectIndex >= m_ImageNames.size())
        return {};
    return m_SaveKeys.value(m_SelectIndex);
}

void KOSwipeButtonForImages::changeTextOrBackColor()
{
    KOSwipeButtonForHaveFiveItem::changeTextOrBackColor();
    refreshImages();
}
