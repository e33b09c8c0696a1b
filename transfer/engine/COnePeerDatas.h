#pragma once
#include "platform/core/PeerSession.h"
#include "transfer/engine/COneFileObj.h"

#include <QHash>
#include <QStringList>

// The files of one peer in one direction, by sub path.
class COnePeerDatas {
public:
    static COnePeerDatas createOnePeerData(const platform::PeerID& peer);

    COneFileObj* getOneFileObj(const QString& subPath);
    // Stores under its sub path, replacing.
    void addOneFileObj(const COneFileObj& obj);
    void deleteAllSelect();
    int getFileCompleteNum() const;
    int getFileObjsNum() const { return int(fileObjs.size()); }
    const QStringList& sortedKeys() const { return m_SortedKeys; }

    bool isExpend = true;
    platform::PeerID peerId;
    QHash<QString, COneFileObj> fileObjs;

private:
    // In the order the records were added.
    QStringList m_SortedKeys;
};
