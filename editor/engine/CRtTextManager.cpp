/*
 * Turns a record-framed byte file into document content and back. On load, forEachRecord walks the
 * frame, readRecords decodes the payloads, textRuns cuts each text where its kind of line break
 * changes, and insertRun adds the runs as paragraphs that remember the break before them.
 * saveAttrText goes the other way and reads those paragraph and character properties to write the
 * same characters again. The kind of the last break is carried from record to record, so a text
 * interrupted by a picture goes on as it was. insertTypedText sets the same properties for text
 * that enters by editing.
 */
#include "editor/engine/CRtTextManager.h"

#include "editor/engine/CDataPacket.h"

#include <QBuffer>
#include <QPainter>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

bool CRtTextManager::forEachRecord(const QByteArray& bytes,
                                   const std::function<bool(int kind, QByteArrayView payload)>& each)
{
    CDataAnalysis reader(bytes);
    while (reader.remaining() > 0) {
        const quint32 kind = reader.analysisInt(1);
        // After an unknown kind nothing says where the next record starts, so the walk can't skip
        // it and go on.
        if ((kind != kTextKind && kind != kPictureKind) || reader.checkPacketErr(4))
            return true;
        // The length is read unsigned and made signed here, so the bytes FF FF FF FF give -1, a
        // length below zero.
        const qint32 length = qint32(reader.analysisInt(4));
        // An empty record is valid but is never handed to `each`; callers see only records with a
        // payload.
        if (length == 0)
            continue;
        const std::optional<QByteArrayView> payload = reader.analysisView(length);
        if (!payload)
            return true;
        // A stop asked for by the callback is no damage of the frame, so the answer is false. A
        // caller that stops for a reason of its own must remember it.
        if (!each(int(kind), *payload))
            break;
    }
    return false;
}

CRtRecords CRtTextManager::readRecords(const QByteArray& bytes)
{
    CRtRecords result;
    bool badText = false;
    result.damaged = forEachRecord(bytes, [&](int kind, QByteArrayView payload) {
        CRtRecord record;
        if (kind == kPictureKind) {
            record.isPicture = true;
            record.picture = payload.toByteArray();
        } else {
            std::optional<QString> text = dataPacketUtf8(payload);
            // Answering false only ends the walk, so badText carries this damage out of the
            // lambda. The bad record is not appended; those before it stay in the result.
            if (!text) {
                badText = true;
                return false;
            }
            record.text = std::move(*text);
        }
        result.records.append(std::move(record));
        return true;
    });
    result.damaged = result.damaged || badText;
    return result;
}

void CRtTextManager::insertPicture(QTextCursor& cursor, const CImageTextAttachment::Picture& picture)
{
    CImageTextAttachment* attachment = CImageTextAttachment::attachmentOf(cursor.document());
    // The format returned by addPicture ties this one character to its picture; saveAttrText finds
    // the picture again through that format.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), attachment->addPicture(picture));
}

QList<CRtTextManager::TextRun> CRtTextManager::textRuns(const QString& text, LineBreak& current)
{
    QList<TextRun> runs;
    // With Lf as the current kind and no CR or U+2029 in the text, every break already is a "\n"
    // of that kind, so the whole text is one run and needs no scan.
    if (current == LineBreak::Lf && !text.contains(QLatin1Char('\r')) && !text.contains(QChar::ParagraphSeparator)) {
        if (!text.isEmpty())
            runs.append({false, LineBreak::Lf, text});
        return runs;
    }
    TextRun run{false, current, QString()};
    run.text.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype copied = 0;
    // With current at Lf, "a\nb\r\nc\r\nd" gives two runs: "a\nb" of kind Lf without an opening
    // break, then "c\nd" of kind CrLf that opens with one. current is left at CrLf for the next
    // record.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch != QChar::ParagraphSeparator)
            continue;
        run.text += QStringView(text).mid(copied, i - copied);
        LineBreak kind = ch == QChar::ParagraphSeparator ? LineBreak::Paragraph : LineBreak::Lf;
        if (ch == QLatin1Char('\r')) {
            kind = LineBreak::Cr;
            // CR and LF make one break only within the same text; a CR as the last character stays
            // a Cr break.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                kind = LineBreak::CrLf;
                ++i;
            }
        }
        copied = i + 1;
        if (kind == current) {
            run.text += QLatin1Char('\n');
            continue;
        }
        // A run that opens with a break is kept even without text, since the break itself is
        // content. Only an empty stretch before the first break is dropped.
        if (run.opensWithBreak || !run.text.isEmpty())
            runs.append(std::move(run));
        run = TextRun{true, kind, QString()};
        current = kind;
    }
    run.text += QStringView(text).mid(copied);
    if (run.opensWithBreak || !run.text.isEmpty())
        runs.append(std::move(run));
    return runs;
}

QTextBlockFormat CRtTextManager::breakFormat(LineBreak kind)
{
    // Lf is stored as no property at all, so an ordinary paragraph and one after an Lf are alike.
    // breakBefore relies on this: a missing property reads as 0 and falls to its default.
    QTextBlockFormat format;
    if (kind != LineBreak::Lf)
        format.setProperty(kLineBreakProperty, int(kind));
    return format;
}

CRtTextManager::LineBreak CRtTextManager::breakBefore(const QTextBlock& block)
{
    switch (block.blockFormat().intProperty(kLineBreakProperty)) {
    case int(LineBreak::CrLf):
        return LineBreak::CrLf;
    case int(LineBreak::Cr):
        return LineBreak::Cr;
    case int(LineBreak::Paragraph):
        return LineBreak::Paragraph;
    default:
        return LineBreak::Lf;
    }
}

QTextCharFormat CRtTextManager::ownLineSeparatorFormat()
{
    QTextCharFormat format;
    format.setProperty(kOwnLineSeparatorProperty, true);
    return format;
}

// "a", U+2028, "b" gives three pieces; a separator at the very end adds no empty piece after it.
// The pieces are views into the caller's text, which must outlive them.
QList<QStringView> CRtTextManager::piecesAtOwnSeparators(QStringView text)
{
    QList<QStringView> pieces;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QChar::LineSeparator); at >= 0;
         from = at + 1, at = text.indexOf(QChar::LineSeparator, from)) {
        if (at > from)
            pieces.append(text.mid(from, at - from));
        pieces.append(text.mid(at, 1));
    }
    if (from < text.size() || pieces.isEmpty())
        pieces.append(text.mid(from));
    return pieces;
}

void CRtTextManager::insertRun(QTextCursor& cursor, const TextRun& run)
{
    // Only the opening break needs a format of its own. Each "\n" inside the text splits this
    // paragraph and copies its block format, and with it the break kind.
    if (run.opensWithBreak)
        cursor.insertBlock(breakFormat(run.kind), QTextCharFormat());
    if (run.text.isEmpty())
        return;
    for (const QStringView piece : piecesAtOwnSeparators(run.text)) {
        const bool own = piece == QStringView(u"\u2028");
        // The format is given outright because text inserted without one takes the format at the
        // cursor, and would pick up the mark of a separator just before it.
        cursor.insertText(piece.toString(), own ? ownLineSeparatorFormat() : QTextCharFormat());
    }
}

CRtTextManager::LineBreak CRtTextManager::mostCommonBreak(const qint64 (&breaks)[kLineBreakKinds])
{
    // Lf wins a tie, then the kinds in their order.
    int most = int(LineBreak::Lf);
    // The strict comparison keeps the earlier kind: counts of {2, 5, 5, 1} give CrLf, not Cr.
    for (int kind = 1; kind < kLineBreakKinds; ++kind) {
        if (breaks[kind] > breaks[most])
            most = kind;
    }
    return LineBreak(most);
}

void CRtTextManager::insertTypedText(QTextCursor& cursor, const QString& text, LineBreak newBreak)
{
    const auto isBreak = [](QChar ch) {
        return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator
            || ch == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), isBreak)) {
        cursor.insertText(text);
        return;
    }
    // The edit block makes the whole insertion one undo step. The selection goes first, so the
    // formats read below are those of the place where the text lands.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!isBreak(ch))
            continue;
        if (i > from)
            cursor.insertText(text.mid(from, i - from));
        if (ch == QChar::LineSeparator) {
            // Beside a picture the cursor's format can carry an object type; it is cleared so that
            // the separator isn't treated as an object. The same holds for the new paragraph's
            // format below.
            QTextCharFormat own = cursor.charFormat();
            own.clearProperty(QTextFormat::ObjectType);
            own.setProperty(kOwnLineSeparatorProperty, true);
            cursor.insertText(QString(ch), own);
        } else {
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            // The paragraph after the break says its kind.
            const LineBreak kind = ch == QChar::ParagraphSeparator ? LineBreak::Paragraph : newBreak;
            // Starting from the current paragraph's format keeps its other properties; only the
            // break kind is replaced. For Lf it must be cleared, or the new paragraph would
            // inherit the kind of the one it splits.
            QTextBlockFormat format = cursor.blockFormat();
            if (kind == LineBreak::Lf)
                format.clearProperty(kLineBreakProperty);
            else
                format.setProperty(kLineBreakProperty, int(kind));
            QTextCharFormat plain = cursor.charFormat();
            plain.clearProperty(QTextFormat::ObjectType);
            cursor.insertBlock(format, plain);
        }
        from = i + 1;
    }
    if (from < text.size())
        cursor.insertText(text.mid(from));
    cursor.endEditBlock();
}

bool CRtTextManager::loadText(const QByteArray& bytes, QTextDocument* document)
{
    const CRtRecords read = readRecords(bytes);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    bool intact = !read.damaged;
    // Text without an opening break continues the last paragraph, and its "\n"s copy that
    // paragraph's break kind. The runs therefore have to be cut against this kind, not against Lf.
    LineBreak lineBreak = breakBefore(document->lastBlock());
    for (const CRtRecord& record : read.records) {
        if (!record.isPicture) {
            for (const TextRun& run : textRuns(record.text, lineBreak))
                insertRun(cursor, run);
            continue;
        }
        const QImage image = QImage::fromData(record.picture);
        if (image.isNull()) {
            intact = false;
            break;
        }
        // The file's bytes are kept beside the decoded image so that saveAttrText can write them
        // back unchanged.
        insertPicture(cursor, {image, record.picture, image.size()});
    }
    cursor.endEditBlock();
    return intact;
}

QByteArray CRtTextManager::jpegOf(const QImage& image)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: transparent parts go white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    if (!flat.save(&buffer, "JPG", 100))
        return QByteArray();
    return bytes;
}

QByteArray CRtTextManager::saveAttrText(const QTextDocument* document, int from, int to)
{
    CDataPacket packet;
    if (!document)
        return packet.getData();
    // The range takes in from and leaves out to. A document holding "ab" counts 3 characters, so
    // end is 2.
    const int end = document->characterCount() - 1; // without the final paragraph separator
    if (to < 0 || to > end)
        to = end;
    from = qBound(0, from, to);
    const CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(document);
    QString pending;
    // Text gathers across paragraphs and becomes a record only before a picture or at the end, so
    // all text between two pictures is one record.
    auto flushText = [&] {
        if (pending.isEmpty())
            return;
        packet.packetAddI(kTextKind, 1);
        packet.packetAddString(pending);
        pending.clear();
    };
    // A paragraph starting exactly at to is still visited, because the break before it lies inside
    // the range: 0..2 of "a\nb" gives "a\n".
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from) {
            switch (breakBefore(block)) {
            case LineBreak::CrLf:
                pending += QLatin1String("\r\n");
                break;
            case LineBreak::Cr:
                pending += QLatin1Char('\r');
                break;
            case LineBreak::Paragraph:
                pending += QChar(QChar::ParagraphSeparator);
                break;
            case LineBreak::Lf:
                // Right after a CR an LF would read back as one CR LF break
                // with it: a CR keeps the two lines apart.
                pending += pending.endsWith(QLatin1Char('\r')) ? QLatin1Char('\r') : QLatin1Char('\n');
                break;
            }
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = qMax(from, fragment.position());
            const int stop = qMin(to, fragment.position() + fragment.length());
            if (start >= stop)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!CImageTextAttachment::isAttachment(format)) {
                // Only the part just added is searched for separators to turn into "\n"; earlier
                // text in pending may hold the file's own U+2028, which must stay.
                const qsizetype at = pending.size();
                pending += QStringView(fragment.text()).mid(start - fragment.position(), stop - start);
                if (!format.boolProperty(kOwnLineSeparatorProperty))
                    std::replace(pending.begin() + at, pending.end(), QChar(QChar::LineSeparator), QChar(u'\n'));
                continue;
            }
            const CImageTextAttachment::Picture* picture = attachment ? attachment->pictureOf(format) : nullptr;
            // Neighbouring characters with the same format form one fragment, so a picture
            // repeated in a row needs one record per character.
            for (int i = start; i < stop; ++i) {
                if (!picture)
                    continue;
                // Bytes read from a file are written again as they are when they are JPEG.
                const bool kept = picture->jpeg.startsWith(QByteArrayLiteral("\xff\xd8"));
                // Using JPEG bytes again avoids another lossy encoding at each save; other formats
                // are encoded from the image.
                const QByteArray jpeg = kept ? picture->jpeg : jpegOf(picture->image);
                if (jpeg.isEmpty())
                    continue;
                // Text before the picture must be written first to keep the order. This waits
                // until the picture is known to have bytes, so a dropped one doesn't split the
                // text in two.
                flushText();
                packet.packetAddI(kPictureKind, 1);
                packet.packetAddS(jpeg);
            }
        }
    }
    flushText();
    return packet.getData();
}
