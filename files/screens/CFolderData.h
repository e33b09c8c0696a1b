#pragma once
#include <QList>
#include <QMetaType>
#include <QString>

// One row of the folder chooser: the text shown, the depth below its root
// or start folder (0 for the root itself) and the absolute path.
struct CFolderData {
    QString name;
    qint32 depth = 0;
    QString fullPath;

    static CFolderData createFolderData(const QString& name, qint32 depth, const QString& fullPath)
    {
        return CFolderData{name, depth, fullPath};
    }
    bool operator==(const CFolderData& o) const
    {
        return name == o.name && depth == o.depth && fullPath == o.fullPath;
    }
};

Q_DECLARE_METATYPE(QList<CFolderData>)
