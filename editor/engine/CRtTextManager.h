#pragma once
#include "editor/engine/CImageTextAttachment.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTextFormat>

#include <functional>

class QTextBlock;
class QTextCursor;
class QTextDocument;

// One record of a rich-text file: a text, or a picture's bytes.
struct CRtRecord {
    bool isPicture = false;
    QString text;
    QByteArray picture;
};

// The records of a file up to the first damage.
struct CRtRecords {
    QList<CRtRecord> records;
    // The bytes stopped making sense: a length below zero or past the end,
    // a record cut short, an unknown kind, or text that is no UTF-8.
    bool damaged = false;
};

// Rich-text files ("fwrt"): records of a kind byte (1 text, 2 picture), a
// 4-byte little-endian length and the payload (UTF-8 text, JPEG picture).
// Text attributes are not kept; characters and pictures are.
class CRtTextManager {
public:
    // Reads the records without decoding pictures; never trusts a length.
    static CRtRecords readRecords(const QByteArray& bytes);
    // Walks the records up to the first damage of their frame, giving each
    // one's kind and payload (valid while the bytes live) to `each`, which
    // stops the walk by answering false. Answers whether the frame was
    // damaged.
    static bool forEachRecord(const QByteArray& bytes,
                              const std::function<bool(int kind, QByteArrayView payload)>& each);
    // Appends the file's text and pictures to the end of the document.
    // False when the file is damaged (a picture that does not decode
    // included): what came before the damage stays.
    static bool loadText(const QByteArray& bytes, QTextDocument* document);
    // The file's bytes for the document's characters from..to (all by
    // default). Pictures without bytes or image are dropped.
    static QByteArray saveAttrText(const QTextDocument* document, int from = 0, int to = -1);
    // A picture as the file keeps it: JPEG at full quality.
    static QByteArray jpegOf(const QImage& image);
    // Inserts a picture at the cursor as one object character.
    static void insertPicture(QTextCursor& cursor, const CImageTextAttachment::Picture& picture);

    // The kind of a line break of the file's text. The document keeps each
    // on the paragraph after it (a new paragraph copies the one it splits
    // from), so a note is written back with the breaks it was read with.
    // Paragraph is the file's own U+2029.
    enum class LineBreak { Lf = 0, CrLf = 1, Cr = 2, Paragraph = 3 };
    static constexpr int kLineBreakKinds = 4;
    static constexpr int kLineBreakProperty = QTextFormat::UserProperty + 32;
    // A stretch of a text record whose line breaks are all "\n" and of one
    // kind; a stretch whose kind differs from the break before it opens
    // with a break of its kind (not in text).
    struct TextRun {
        bool opensWithBreak = false;
        LineBreak kind = LineBreak::Lf;
        QString text;
    };
    // Cuts a text record into runs; current is the kind of the last break
    // before it, and is left at the kind of its last break.
    static QList<TextRun> textRuns(const QString& text, LineBreak& current);
    // The format of a paragraph that follows a break of this kind.
    static QTextBlockFormat breakFormat(LineBreak kind);
    static LineBreak breakBefore(const QTextBlock& block);
    // Appends a run at the cursor (with a plain character format).
    static void insertRun(QTextCursor& cursor, const TextRun& run);
    // The kind most of the breaks have (Lf when they are as many), by kind.
    static LineBreak mostCommonBreak(const qint64 (&breaks)[kLineBreakKinds]);
    // Puts typed or pasted text in at the cursor, over its selection: each
    // new line break is of the kind newBreak, and a U+2028 or U+2029 stays
    // that character.
    static void insertTypedText(QTextCursor& cursor, const QString& text, LineBreak newBreak);
    // A long note's lines may share a paragraph, joined by line separators
    // (U+2028), each written back as "\n". A line separator that is the
    // file's own character is read with this format and written as it is.
    static constexpr int kOwnLineSeparatorProperty = QTextFormat::UserProperty + 33;
    static QTextCharFormat ownLineSeparatorFormat();
    // The text cut at its own line separators, each separator a piece of
    // its own (one piece, the whole text, when it has none).
    static QList<QStringView> piecesAtOwnSeparators(QStringView text);

    static constexpr int kTextKind = 1;
    static constexpr int kPictureKind = 2;
};
