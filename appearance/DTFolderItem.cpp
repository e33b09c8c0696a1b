/*
 * Builds a tab 44 high around a title or a picture and paints its background by hand. Construction
 * loads the background first; then the content setter creates the child widget on first use and
 * sizes the tab from the content, and resizeEvent centres the child. The highlight and background
 * setters change what the next paintEvent reads, and a release inside the tab runs the action.
 */
#include "appearance/DTFolderItem.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Label.h"

#include <QMouseEvent>
#include <QPainter>

DTFolderItem* DTFolderItem::itemWithFolderName(const QString& folderName, Action action)
{
    // The item starts without a parent, so the caller owns it until it is placed in a widget tree.
    return new DTFolderItem(folderName, std::move(action));
}

DTFolderItem* DTFolderItem::itemWithImage(const QImage& image, Action action)
{
    return new DTFolderItem(image, std::move(action));
}

DTFolderItem::DTFolderItem(const QString& folderName, Action action, QWidget* parent)
    : QWidget(parent), m_Action(std::move(action))
{
    setUp();
    setViewWithFolderName(folderName);
}

DTFolderItem::DTFolderItem(const QImage& image, Action action, QWidget* parent) : QWidget(parent), m_Action(std::move(action))
{
    setUp();
    setViewWithImage(image);
}

void DTFolderItem::setUp()
{
    // Marked as a template, as in the background setters, because paintEvent draws it with a tint.
    m_Background = platform::ImageRendering::withMode(
        CImageManager::getOrCreatePubImage(QStringLiteral("FolderItemBgImage.png"), true),
        platform::ImageRendering::Mode::Template);
    setCursor(Qt::PointingHandCursor);
}

void DTFolderItem::setViewWithFolderName(const QString& folderName)
{
    if (!m_Label) {
        m_Label = new platform::Label(this);
        m_Label->setAlignment(Qt::AlignCenter);
        m_Label->setBackgroundColor(Qt::transparent);
    }
    m_Label->setText(folderName);
    // Readable on the item's tint, pressed or not.
    CSkinManager* skin = CSkinManager::getSkinManager();
    // The two bands are the tints paintEvent uses for the normal and the highlighted state; change
    // them together.
    m_Label->setTextColor(skin->readableOnBands(skin->clickTextColor(), {skin->borderColor(), skin->clickDownTextColor()}));
    m_Label->setFont(CSkinManager::fontForSizeOrType(2, m_Label->font()));
    const QSize s = m_Label->sizeHint();
    // This leaves 22 on either side: a title 60 wide gives a tab of 104.
    resize(s.width() + 44, 44);
}

void DTFolderItem::setViewWithImage(const QImage& image)
{
    if (!m_Image) {
        m_Image = new platform::ImageView(this);
        m_Image->setContentMode(platform::ImageView::ContentMode::Center);
    }
    m_Image->setImage(image);
    m_Image->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    const QSizeF s = platform::ImageRendering::pointSize(image);
    resize(int(s.width()) + 22, 44);
}

void DTFolderItem::resizeEvent(QResizeEvent*)
{
    if (m_Label) {
        const QSize s = m_Label->sizeHint();
        m_Label->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    }
    if (m_Image) {
        const QSizeF s = platform::ImageRendering::pointSize(m_Image->image());
        // The picture sits 5 left of the centre: in a tab 52 wide, a picture 30 wide starts at 26
        // - 5 - 15 = 6.
        m_Image->setGeometry(int(width() / 2.0 - 5 - s.width() / 2), int((height() - s.height()) / 2), int(s.width()),
                             int(s.height()));
    }
}

void DTFolderItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without a highlighted picture the normal one stays, and the tint alone shows the highlight.
    const QImage bg = m_Highlighted && !m_HighlightedImage.isNull() ? m_HighlightedImage : m_Background;
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor tint = m_Highlighted ? skin->clickDownTextColor() : skin->borderColor();
    if (!bg.isNull())
        platform::ImageRendering::drawStretched(p, QRectF(rect()), bg, QMargins(1, 0, 30, 0), tint);
    else
        p.fillRect(rect(), tint);
}

void DTFolderItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the tab and let go outside does not count as a tap.
    if (rect().contains(event->position().toPoint()))
        tapItem();
}

void DTFolderItem::tapItem()
{
    if (m_Action)
        m_Action(this);
}

// The item's own mouse handling does not set this; the code that holds the item decides when it is
// highlighted.
void DTFolderItem::setHightlighted(bool on)
{
    m_Highlighted = on;
    update();
}

QString DTFolderItem::title() const
{
    // An item made from an image has no label, so its title is empty.
    return m_Label ? m_Label->text() : QString();
}

void DTFolderItem::setBackgroundImage(const QImage& image)
{
    m_Background = platform::ImageRendering::withMode(image, platform::ImageRendering::Mode::Template);
    update();
}

void DTFolderItem::setHighlightedImage(const QImage& image)
{
    m_HighlightedImage = platform::ImageRendering::withMode(image, platform::ImageRendering::Mode::Template);
    update();
}

void DTFolderItem::setBackgroundImage(const QImage& image, const QImage& highlightedImage)
{
    setBackgroundImage(image);
    setHighlightedImage(highlightedImage);
}
