#include "editor/text/CTextRecovery.h"

#include "editor/text/CCodeDocument.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PlatformPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kPathKey = QStringLiteral("path");
const QString kBytesKey = QStringLiteral("bytes");
constexpr int kRandomLength = 12;
constexpr qint64 kMostBytes = qint64(512) * 1024 * 1024;

QString randomPart()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < kRandomLength; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return out;
}

// A restored text's names beside its file: "a (recovered).py", "a (recovered 2).py", ...
QString recoveredName(const QString& base, int n)
{
    return n == 1 ? base + QStringLiteral(" (recovered)") : QStringLiteral("%1 (recovered %2)").arg(base).arg(n);
}
} // namespace

QString CTextRecovery::folder()
{
    return platform::PlatformPaths::library() + QStringLiteral("/Recovery");
}

bool CTextRecovery::isCopyName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^unsaved-[a-z0-9]{%1}\\.recovery$").arg(kRandomLength));
    return form.match(name).hasMatch();
}

QList<CCodeDocument*> CTextRecovery::unsavedDocuments()
{
    QList<CCodeDocument*> out;
    for (CCodeDocument* document : CCodeDocument::openDocuments()) {
        if (!document->isLoaded() || !document->isModified())
            continue;
        // Its borrower holds the newer text.
        if (document->isLent() && document->borrower()->isLoaded())
            continue;
        // A last try; a file changed elsewhere is never written over here.
        if (document->canSave() && !document->isOutdated()
            && document->save() == CCodeDocument::SaveResult::Saved && !document->isModified())
            continue;
        out << document;
    }
    return out;
}

int CTextRecovery::keepUnsavedDocuments()
{
    int kept = 0;
    for (CCodeDocument* document : unsavedDocuments()) {
        if (keep(document->fullPath(), document->bytesToWrite()))
            ++kept;
    }
    return kept;
}

bool CTextRecovery::keep(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(folder()))
        return false;
    const QByteArray json = QJsonDocument(QJsonObject{{kPathKey, QFileInfo(path).absoluteFilePath()},
                                                      {kBytesKey, QString::fromLatin1(bytes.toBase64())}})
                                .toJson(QJsonDocument::Compact);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString copy = folder() + QStringLiteral("/unsaved-") + randomPart() + QStringLiteral(".recovery");
        switch (platform::AtomicFile::writeNew(copy, json)) {
        case platform::AtomicFile::NewResult::Written:
            return true;
        case platform::AtomicFile::NewResult::Exists:
            continue;
        case platform::AtomicFile::NewResult::Failed:
            return false;
        }
    }
    return false;
}

QList<CTextRecovery::Entry> CTextRecovery::entries()
{
    QList<Entry> out;
    QFileInfoList files = QDir(folder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    for (const QFileInfo& info : std::as_const(files)) {
        if (!isCopyName(info.fileName()) || info.isSymLink() || info.size() > kMostBytes)
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        const QString path = o.value(kPathKey).toString();
        const QJsonValue bytes = o.value(kBytesKey);
        if (path.isEmpty() || !bytes.isString())
            continue;
        out << Entry{info.filePath(), path, QByteArray::fromBase64(bytes.toString().toLatin1())};
    }
    return out;
}

QString CTextRecovery::restoreName(const Entry& entry, const QString& fallbackFolder)
{
    const QFileInfo original(entry.path);
    const QString folder = original.dir().exists() ? original.absolutePath() : fallbackFolder;
    return platform::AtomicFile::freeName(folder, original.fileName(), recoveredName);
}

QString CTextRecovery::restore(const Entry& entry, const QString& fallbackFolder)
{
    for (const QString& folder : {QFileInfo(entry.path).absolutePath(), fallbackFolder}) {
        if (!QDir(folder).exists())
            continue;
        const QString target =
            platform::AtomicFile::writeNewNamed(folder, QFileInfo(entry.path).fileName(), recoveredName, entry.bytes);
        if (!target.isEmpty()) {
            discard(entry);
            return target;
        }
    }
    return {};
}

bool CTextRecovery::discard(const Entry& entry)
{
    const QFileInfo info(entry.copy);
    if (!isCopyName(info.fileName()) || info.absolutePath() != QFileInfo(folder()).absoluteFilePath())
        return false;
    return QFile::remove(entry.copy);
}
