/*
 * Keeps one peer's file records in a hash for lookup by sub path, beside a list of keys that
 * remembers the order of adding. Adding and deleting through these methods change both.
 */
#include "transfer/engine/COnePeerDatas.h"

COnePeerDatas COnePeerDatas::createOnePeerData(const platform::PeerID& peer)
{
    COnePeerDatas datas;
    datas.peerId = peer;
    return datas;
}

// The pointer leads into the hash's own storage, so do not keep it across adding or deleting a
// record.
COneFileObj* COnePeerDatas::getOneFileObj(const QString& subPath)
{
    const auto it = fileObjs.find(subPath);
    return it == fileObjs.end() ? nullptr : &it.value();
}

void COnePeerDatas::addOneFileObj(const COneFileObj& obj)
{
    // A replaced record keeps its old place in the order, and its key is not listed twice.
    if (!fileObjs.contains(obj.sSubPath))
        m_SortedKeys.append(obj.sSubPath);
    fileObjs.insert(obj.sSubPath, obj);
}

void COnePeerDatas::deleteAllSelect()
{
    for (auto it = fileObjs.begin(); it != fileObjs.end();) {
        if (it->isSelect) {
            m_SortedKeys.removeAll(it.key());
            it = fileObjs.erase(it);
        } else {
            ++it;
        }
    }
}

int COnePeerDatas::getFileCompleteNum() const
{
    int done = 0;
    for (const COneFileObj& obj : fileObjs)
        done += obj.isFinishTrans() ? 1 : 0;
    return done;
}
