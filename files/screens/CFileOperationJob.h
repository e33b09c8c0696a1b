#pragma once
#include "files/engine/CFileOperation.h"
#include "foundation/ui/DoThingsResult.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class CThreadForDoThings;
class CThreadForDoThingsDelegate;

// Moving and copying as the file manager's background jobs
// "moveSelectFiles" and "copySelectFiles": parameters [sources
// (QStringList), target folder]; the answer is a CFileOperation::Report.
class CFileOperationJob {
public:
    static QVariant jobParameters(const QStringList& sources, const QString& target);
    static QVariant moveOrCopySelectFiles(CThreadForDoThings& job, const QVariant& parameters, const QString& key);
    static void startMoveOrCopy(
        bool copy, const QStringList& sources, const QString& target, CThreadForDoThingsDelegate* delegate);
    // The report of a finished job (empty for anything else).
    static CFileOperation::Report reportFromResult(const DoThingsResult& result);
};
