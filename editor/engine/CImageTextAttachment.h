#pragma once
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextDocument;

#ifdef Q_MOC_RUN
// moc reads the project's headers only: it learns of Qt's interface here.
Q_DECLARE_INTERFACE(QTextObjectInterface, "org.qt-project.Qt.QTextObjectInterface")
#endif

// The picture inside a text: one object character whose format names a
// picture kept by the document's attachment. A picture is drawn scaled to
// fit the frame (the view it is shown in); one that is still decoding is a
// grey box of its size.
class CImageTextAttachment : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int kObjectType = QTextFormat::UserObject + 31;
    static constexpr int kPictureIdProperty = QTextFormat::UserProperty + 31;

    struct Picture {
        QImage image;
        // The picture's bytes as a file holds them, kept so that saving
        // writes them again without re-encoding.
        QByteArray jpeg;
        QSize size;
    };

    // The document's attachment, made and registered with its layout on the
    // first call (again after the layout changed).
    static CImageTextAttachment* attachmentOf(QTextDocument* document);
    // The attachment already made for the document, or null.
    static CImageTextAttachment* findAttachment(const QTextDocument* document);

    // Keeps a picture and answers the format of its object character.
    QTextCharFormat addPicture(const Picture& picture);
    // Drops every kept picture (the document's text was replaced).
    void forgetPictures() { m_Pictures.clear(); }
    // Drops one kept picture (its character left the text).
    void forgetPicture(int pictureId) { m_Pictures.remove(pictureId); }
    int pictureCount() const { return int(m_Pictures.size()); }
    // Fills in a picture that was added with its size only.
    void setImage(int pictureId, const QImage& image);
    // The picture a format names; null for other formats.
    const Picture* pictureOf(const QTextFormat& format) const;
    static bool isAttachment(const QTextFormat& format);

    // The area pictures must fit: the screen frame until a view sets its own.
    void setFrame(const QSizeF& frame);
    QSizeF frame() const { return m_Frame; }
    // A picture that fits the frame keeps its size; a larger one shrinks
    // to 1/1.14 of the frame along its tighter side.
    static QRectF attachmentBounds(const QSizeF& picture, const QSizeF& frame);

    QSizeF intrinsicSize(QTextDocument* document, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int posInDocument,
                    const QTextFormat& format) override;

private:
    explicit CImageTextAttachment(QTextDocument* document);
    void registerWithLayout();

    QTextDocument* m_Document = nullptr;
    QHash<int, Picture> m_Pictures;
    int m_NextId = 1;
    QSizeF m_Frame;
    QObject* m_RegisteredLayout = nullptr;
};
