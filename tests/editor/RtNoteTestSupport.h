#pragma once
// Rich-text documents for tests: built from a pattern, and read back as one.
#include "editor/engine/CImageTextAttachment.h"
#include "editor/engine/CRtTextManager.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace rtnotetest {

inline QImage picture(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A document from a pattern: '#' is the next picture of the list.
inline std::unique_ptr<QTextDocument> documentOf(const QString& pattern, const QList<QImage>& pictures)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    int next = 0;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('#'))
            CRtTextManager::insertPicture(cursor, {pictures.at(next++), {}, {}});
        else
            cursor.insertText(QString(c));
    }
    return document;
}

// What a document shows: its text with '#' for each picture ('?' for one
// not decoded yet) and the sizes of its pictures in order.
struct Shown {
    QString text;
    QList<QSize> pictures;
};

inline Shown shownOf(const QTextDocument* document)
{
    Shown shown;
    const CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin())
            shown.text += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!CImageTextAttachment::isAttachment(fragment.charFormat())) {
                shown.text += fragment.text();
                continue;
            }
            const CImageTextAttachment::Picture* p = attachment ? attachment->pictureOf(fragment.charFormat()) : nullptr;
            for (int i = 0; i < fragment.length(); ++i) {
                shown.text += p && !p->image.isNull() ? QLatin1Char('#') : QLatin1Char('?');
                shown.pictures.append(p ? p->image.size() : QSize());
            }
        }
    }
    return shown;
}

} // namespace rtnotetest
