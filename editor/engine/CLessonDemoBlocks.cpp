/*
 * Cuts a lesson text at its opening marks and records blocks and marks by their positions in it,
 * then builds a program from them. The program step must be given the text that was searched,
 * because it reads the gaps between the recorded blocks from it.
 */
#include "editor/engine/CLessonDemoBlocks.h"

#include <QStringList>

CLessonDemoBlocks CLessonDemoBlocks::find(const QString& text)
{
    CLessonDemoBlocks found;
    const QString open = openMark();
    const QString close = closeMark();
    const QStringList pieces = text.split(open);
    if (pieces.size() < 2)
        return found;
    qint64 p = pieces.first().size() + open.size();
    found.m_Marks.push_back({p - open.size(), open.size()});
    for (int i = 1; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        const qsizetype end = piece.indexOf(close);
        // A block without a closing mark runs to the next opening mark or the end of the text.
        const QString block = end < 0 ? piece : piece.left(end);
        if (end >= 0)
            found.m_Marks.push_back({p + end, close.size()});
        if (i + 1 < pieces.size())
            found.m_Marks.push_back({p + piece.size(), open.size()});
        if (!block.isEmpty()) {
            QString code = block;
            while (!code.isEmpty() && (code.at(0) == QLatin1Char('\r') || code.at(0) == QLatin1Char('\n')))
                code.remove(0, 1);
            found.m_Blocks.push_back({p, block, code, {p + 1, block.size()}});
        }
        p += piece.size() + open.size();
    }
    return found;
}

QString CLessonDemoBlocks::program(const QString& text) const
{
    if (m_Marks.empty())
        return {};
    QString out;
    out.reserve(text.size());
    qint64 at = 0;
    auto keepLineEnds = [&](qint64 from, qint64 to) {
        for (qint64 i = from; i < to; ++i)
            if (text.at(i) == QLatin1Char('\n'))
                out += QLatin1Char('\n');
    };
    for (const Block& block : m_Blocks) {
        keepLineEnds(at, block.position);
        out += block.text;
        at = block.position + block.text.size();
    }
    keepLineEnds(at, text.size());
    return out;
}
