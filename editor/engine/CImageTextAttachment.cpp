/*
 * Puts pictures into a text document by acting as the layout's handler for one custom object type.
 * A picture's pixels stay in a table here, and the character in the text carries only an id in its
 * format. When the layout meets such a character it calls intrinsicSize for the space and
 * drawObject for the painting, and both look the id up. The document owns the attachment as a
 * child object, which is also how it is found again.
 */
#include "editor/engine/CImageTextAttachment.h"

#include "foundation/engine/CGlobals.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

CImageTextAttachment::CImageTextAttachment(QTextDocument* document) : QObject(document), m_Document(document)
{
    setObjectName(QStringLiteral("CImageTextAttachment"));
    m_Frame = QSizeF(CGlobals::getGlobals()->getScreenFrame().size());
}

CImageTextAttachment* CImageTextAttachment::findAttachment(const QTextDocument* document)
{
    return document ? document->findChild<CImageTextAttachment*>(QStringLiteral("CImageTextAttachment"),
                                                                 Qt::FindDirectChildrenOnly)
                    : nullptr;
}

CImageTextAttachment* CImageTextAttachment::attachmentOf(QTextDocument* document)
{
    if (!document)
        return nullptr;
    CImageTextAttachment* attachment = findAttachment(document);
    if (!attachment)
        attachment = new CImageTextAttachment(document);
    attachment->registerWithLayout();
    return attachment;
}

void CImageTextAttachment::registerWithLayout()
{
    // Handlers belong to a layout, not to the document, so a replaced layout knows nothing of this
    // object until it is registered again.
    QAbstractTextDocumentLayout* layout = m_Document->documentLayout();
    if (layout == m_RegisteredLayout)
        return;
    layout->registerHandler(kObjectType, this);
    m_RegisteredLayout = layout;
}

QTextCharFormat CImageTextAttachment::addPicture(const Picture& picture)
{
    // Ids only count up, even after pictures are forgotten, so an old format can't come to name a
    // newer picture.
    const int id = m_NextId++;
    Picture kept = picture;
    if (!kept.size.isValid())
        kept.size = kept.image.size();
    m_Pictures.insert(id, kept);
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setProperty(kPictureIdProperty, id);
    return format;
}

void CImageTextAttachment::setImage(int pictureId, const QImage& image)
{
    auto it = m_Pictures.find(pictureId);
    if (it == m_Pictures.end())
        return;
    const bool resized = it->size != image.size();
    it->image = image;
    it->size = image.size();
    // A new size moves the text around the picture and needs the whole document laid out again;
    // with the same size a repaint is enough.
    if (resized)
        m_Document->markContentsDirty(0, m_Document->characterCount());
    else
        emit m_Document->documentLayout()->update();
}

bool CImageTextAttachment::isAttachment(const QTextFormat& format)
{
    return format.objectType() == kObjectType;
}

const CImageTextAttachment::Picture* CImageTextAttachment::pictureOf(const QTextFormat& format) const
{
    if (!isAttachment(format))
        return nullptr;
    auto it = m_Pictures.constFind(format.intProperty(kPictureIdProperty));
    // Points into the table, so it must not be kept across a call that adds or removes pictures.
    return it == m_Pictures.constEnd() ? nullptr : &*it;
}

void CImageTextAttachment::setFrame(const QSizeF& frame)
{
    if (frame == m_Frame || frame.isEmpty())
        return;
    m_Frame = frame;
    if (!m_Pictures.isEmpty())
        m_Document->markContentsDirty(0, m_Document->characterCount());
}

QRectF CImageTextAttachment::attachmentBounds(const QSizeF& picture, const QSizeF& frame)
{
    const double w = picture.width();
    const double h = picture.height();
    if (frame.isEmpty() || (h <= frame.height() && w <= frame.width()))
        return QRectF(0, 0, w, h);
    // The factor applies to both sides and keeps the proportions. An 800 by 300 picture in a 400
    // by 300 frame gives c = 1.14 * 2 = 2.28 and becomes about 351 by 132.
    const double c = 1.14 * qMax(h / frame.height(), w / frame.width());
    return QRectF(0, 0, w / c, h / c);
}

QSizeF CImageTextAttachment::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const Picture* picture = pictureOf(format);
    if (!picture)
        return QSizeF();
    // Works from the stored size, not the image, so a picture still without pixels already takes
    // up its final room.
    return attachmentBounds(QSizeF(picture->size), m_Frame).size();
}

void CImageTextAttachment::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                      const QTextFormat& format)
{
    const Picture* picture = pictureOf(format);
    if (!picture)
        return;
    if (picture->image.isNull()) {
        painter->fillRect(rect, QColor(128, 128, 128, 60));
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, picture->image);
    painter->restore();
}
