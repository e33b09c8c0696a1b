/*
 * Builds the record of one transferred file and turns its state into the localized text shown for
 * it. The state is a plain int, so a value outside the three named ones is possible and gives a
 * null text.
 */
#include "transfer/engine/COneFileObj.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/core/PeerSession.h"

COneFileObj COneFileObj::createOneFileObj(const QString& subPath, const QString& fullPath, int state,
                                          platform::PeerProgress* progress)
{
    COneFileObj obj;
    obj.sSubPath = subPath;
    // The last section is the bare name: "a/b.txt" gives "b.txt", and a path without a slash is
    // its own name.
    obj.sFileName = subPath.section(QLatin1Char('/'), -1);
    obj.sFullPath = fullPath;
    obj.state = state;
    obj.progress = progress;
    return obj;
}

QString COneFileObj::getStateName() const
{
    switch (state) {
    case kFinished:
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("transfinish"));
    case kInTrans:
        // The QPointer turns null once the progress object is destroyed; a transfer still in this
        // state then falls back to the plain text.
        if (progress)
            return QStringLiteral("%1 %2").arg(progress->localizedAdditionalDescription(),
                                               progress->localizedDescription());
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("intrans"));
    case kFailed:
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("transFailed"));
    default:
        return {};
    }
}
