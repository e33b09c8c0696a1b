#pragma once
// The folders a server harness serves from: "served" holds a file, a
// sub-folder and a link out to "outside", which no client may touch.
#include "fuzz/FuzzSupport.h"

#include <QDirIterator>

#include <unistd.h>

namespace fuzzsupport {

class ServedBox {
public:
    // `box` holds the two folders; `who` names a client's unit in messages
    // ("session", "request").
    ServedBox(const QString& box, const char* who) : m_box(box), m_who(who) {}

    QString served() const { return m_box + QStringLiteral("/served"); }

    // Makes both folders afresh, as every input expects them.
    void prepare()
    {
        const QString outside = freshFolder(QStringLiteral("box/outside"));
        QDir(served()).removeRecursively();
        QDir().mkpath(served() + QStringLiteral("/sub"));
        if (!writeFile(served() + QStringLiteral("/a.txt"), "12345") || !writeFile(served() + QStringLiteral("/sub/b.txt"), "b")
            || !writeFile(outside + QStringLiteral("/keep.txt"), "keep")
            || ::symlink("../outside", QFile::encodeName(served() + QStringLiteral("/out")).constData()) != 0)
            fail("the served folder could not be made");
        m_before = tree(outside);
    }

    // Fails the run when a client changed what lies outside or made an
    // entry beside the two folders.
    void check() const
    {
        if (tree(m_box + QStringLiteral("/outside")) != m_before)
            fail(QStringLiteral("a %1 changed a file outside the served folder").arg(QLatin1String(m_who)).toUtf8().constData());
        const QStringList beside = QDir(m_box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (beside != QStringList{QStringLiteral("outside"), QStringLiteral("served")})
            fail(QStringLiteral("a %1 made an entry beside the served folder").arg(QLatin1String(m_who)).toUtf8().constData());
    }

private:
    // Every entry below the folder with its size, links not followed.
    static QStringList tree(const QString& folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            out << path + QLatin1Char(' ') + QString::number(it.fileInfo().size());
        }
        out.sort();
        return out;
    }

    QString m_box;
    const char* m_who;
    QStringList m_before;
};

} // namespace fuzzsupport
