/*
 * Runs a move or copy of several entries as a job and carries its parameters and result through
 * QVariant. startMoveOrCopy packs the parameters and picks the key, moveOrCopySelectFiles unpacks
 * them in the job and does the work, and reportFromResult lets the delegate read the answer.
 */
#include "files/screens/CFileOperationJob.h"

#include "foundation/ui/CThreadForDoThings.h"
#include "foundation/ui/CThreadForDoThingsManager.h"

QVariant CFileOperationJob::jobParameters(const QStringList& sources, const QString& target)
{
    // The order is fixed: the worker reads the sources at index 0 and the target at index 1.
    return QVariantList { sources, target };
}

QVariant CFileOperationJob::moveOrCopySelectFiles(
    CThreadForDoThings& job, const QVariant& parameters, const QString& key)
{
    const QVariantList p = parameters.toList();
    const QStringList sources = p.value(0).toStringList();
    const QString target = p.value(1).toString();
    // The key alone decides; one other than the copy key means a move.
    const bool copy = key == QLatin1String(CThreadForDoThingsManager::kCopySelectFiles);
    // No progress reports: the screen shows an activity indicator, and a
    // report would hold the job until the screen's thread took it.
    const CFileOperation::Report report = CFileOperation::moveOrCopy(
        sources, target, copy, CFileOperation::documentArea(), [&job] { return !job.checkFunc(); });
    return QVariant::fromValue(report);
}

void CFileOperationJob::startMoveOrCopy(
    bool copy, const QStringList& sources, const QString& target, CThreadForDoThingsDelegate* delegate)
{
    CThreadForDoThingsManager::createNewThreadForDoThings(jobParameters(sources, target),
        QLatin1String(copy ? CThreadForDoThingsManager::kCopySelectFiles : CThreadForDoThingsManager::kMoveSelectFiles),
        delegate, &CFileOperationJob::moveOrCopySelectFiles);
}

CFileOperation::Report CFileOperationJob::reportFromResult(const DoThingsResult& result)
{
    // The check keeps a result of another type from being read as a report.
    return result.data.canConvert<CFileOperation::Report>() ? result.data.value<CFileOperation::Report>()
                                                            : CFileOperation::Report();
}
