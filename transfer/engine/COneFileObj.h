#pragma once
#include <QPointer>
#include <QString>

namespace platform {
class PeerProgress;
}

// One file sent to or received from a peer.
class COneFileObj {
public:
    enum State { kInTrans = 1, kFinished = 2, kFailed = 3 };

    static COneFileObj createOneFileObj(const QString& subPath, const QString& fullPath, int state,
                                        platform::PeerProgress* progress);
    // "finished", "x% completed" with the sizes, "in transfer", "failed".
    QString getStateName() const;
    bool isFinishTrans() const { return state == kFinished; }

    bool isSelect = false;
    int state = kInTrans;
    QString sFileName;
    QString sSubPath;
    QString sFullPath;
    QPointer<platform::PeerProgress> progress;
};
