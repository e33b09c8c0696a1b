#include "platform/widgets/NameElide.h"

#include <QFontMetricsF>
#include <QList>
#include <QTextBoundaryFinder>

namespace platform {

namespace {

// The places between the characters as a reader sees them, inside the text.
QList<qsizetype> cutsOf(const QString& text)
{
    QList<qsizetype> cuts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        cuts.append(at);
    return cuts;
}

// The stem as its start (at most a quarter of the room), "…" and as much of
// its end as the rest of the room takes.
QString squeezeStem(const QString& stem, const QFontMetricsF& metrics, qreal room, const QString& ellipsis)
{
    const QList<qsizetype> cuts = cutsOf(stem);
    qsizetype head = 0;
    for (qsizetype at : cuts) {
        if (metrics.horizontalAdvance(stem.left(at)) > room / 4)
            break;
        head = at;
    }
    const qreal tailRoom = room - metrics.horizontalAdvance(stem.left(head));
    qsizetype tail = stem.size();
    for (auto it = cuts.crbegin(); it != cuts.crend() && *it > head; ++it) {
        if (metrics.horizontalAdvance(stem.mid(*it)) > tailRoom)
            break;
        tail = *it;
    }
    return stem.left(head) + ellipsis + stem.mid(tail);
}

} // namespace

QString elideName(const QString& name, const QFontMetricsF& metrics, qreal width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const QString ellipsis(QChar(0x2026));
    const qreal dots = metrics.horizontalAdvance(ellipsis);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && name.size() - dot <= 10;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    // The extension stays while a few of the stem's last characters fit
    // beside it; the row's icon tells the kind when it goes.
    if (hasExtension) {
        const QList<qsizetype> cuts = cutsOf(stem);
        const QString lastFew = stem.mid(cuts.size() >= 3 ? cuts.at(cuts.size() - 3) : 0);
        const qreal room = width - dots - metrics.horizontalAdvance(extension);
        if (metrics.horizontalAdvance(lastFew) <= room)
            return squeezeStem(stem, metrics, room, ellipsis) + extension;
        if (metrics.horizontalAdvance(stem) + dots <= width)
            return stem + ellipsis;
    }
    if (width <= dots)
        return metrics.elidedText(name, Qt::ElideRight, width);
    return squeezeStem(stem, metrics, width - dots, ellipsis);
}

} // namespace platform
