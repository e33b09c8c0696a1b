/*
 * Lists folders and reads files, with a failure kept apart from an empty result. Folder listings
 * start in listFolderEntries, which collects raw names in one buffer; listFolder decodes them, and
 * the other listing methods filter, sort or join those names with the folder. Text reading picks a
 * decoding from the bytes themselves and reports whether the text can be written back without
 * loss. readOneFileContent adds line-end conversion on top of readOneFileText.
 */
#include "files/engine/CFileFunc.h"

#include "foundation/engine/CChangeType.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool endsWithAny(const QString& name, const QStringList& suffixes)
{
    for (const QString& s : suffixes)
        if (name.endsWith(s, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

bool CFileFunc::listFolderEntries(const QByteArray& encodedFolder, CFolderEntries& out)
{
    out.clear();
    DIR* dir = ::opendir(encodedFolder.constData());
    if (!dir)
        return false;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        // Skips just "." and ".."; other names with a leading dot, such as ".svn", are listed.
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        // The offset is taken before the name is appended and stays valid when the buffer grows,
        // which a pointer would not. The zero byte is copied too: "a.txt" and then "b" get offsets
        // 0 and 6.
        out.entries.push_back({out.names.size(), e->d_type});
        out.names.append(n, std::strlen(n) + 1);
    }
    ::closedir(dir);
    return true;
}

std::optional<QStringList> CFileFunc::listFolder(const QString& folder)
{
    CFolderEntries listing;
    if (!listFolderEntries(QFile::encodeName(folder), listing))
        return std::nullopt;
    QStringList names;
    names.reserve(qsizetype(listing.entries.size()));
    for (const CFolderEntries::Entry& e : listing.entries)
        names.append(QFile::decodeName(listing.name(e)));
    return names;
}

std::optional<QStringList> CFileFunc::getOneFullPathFiles(const QString& folder,
                                                          const std::optional<QStringList>& andSuffixs)
{
    std::optional<QStringList> names = listFolder(folder);
    if (!names)
        return std::nullopt;
    QStringList result;
    for (const QString& n : *names)
        if (!andSuffixs || endsWithAny(n, *andSuffixs))
            result.append(n);
    // Compares by character code, so "B" comes before "a".
    std::sort(result.begin(), result.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseSensitive) < 0;
    });
    return result;
}

std::optional<QStringList> CFileFunc::getOneFullPathFullFiles(const QString& folder,
                                                              const std::optional<QStringList>& andSuffixs)
{
    std::optional<QStringList> names = listFolder(folder);
    if (!names)
        return std::nullopt;
    QStringList result;
    // Without suffixes this answers an empty list, while getOneFullPathFiles answers every entry.
    // The folder has been listed by then, so a failure still gives nullopt.
    if (!andSuffixs)
        return result;
    for (const QString& n : *names)
        if (endsWithAny(n, *andSuffixs))
            result.append(folder + QLatin1Char('/') + n);
    return result;
}

QByteArray CFileFunc::readOneFileContentData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    // Null is kept for a file that cannot be opened; an empty file gives empty but non-null data.
    if (data.isNull())
        data = QByteArray("");
    return data;
}

QString CFileFunc::readOneFileContent(const QString& path, bool* writeBack)
{
    QString text = readOneFileText(path, writeBack);
    // Pairs must go first: "a\r\nb" becomes "a\nb", whereas replacing lone CRs first would give
    // "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString CFileFunc::readOneFileText(const QString& path, bool* writeBack, bool* byteOrderMark, bool* gb18030)
{
    // The optional answers are reset before any return, so a file that fails to open leaves them
    // false.
    if (writeBack)
        *writeBack = false;
    if (byteOrderMark)
        *byteOrderMark = false;
    if (gb18030)
        *gb18030 = false;
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return {};
    QByteArray bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(f);
    QString text;
    bool faithful = true;
    const bool le = bytes.startsWith("\xff\xfe");
    // A UTF-16 mark settles the decoding without trying the others. Its two bytes are cut off, and
    // the text counts as not faithful because saving writes UTF-8.
    if (le || bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes.mid(2));
        faithful = false;
    } else {
        // The mark is kept apart, and only the first one: a second one is
        // the text's own character.
        const bool mark = bytes.startsWith("\xef\xbb\xbf");
        // ConvertInitialBom keeps a leading mark as a character. In a file that begins with two
        // marks, sliced removes the first and the second stays in the text as U+FEFF.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(QByteArrayView(bytes).sliced(mark ? 3 : 0));
        // GB 18030 is tried only after invalid UTF-8, so bytes valid in both are read as UTF-8.
        if (decoder.hasError()) {
            text = bytes.isEmpty() ? QString() : CChangeType::decodeGb18030(bytes);
            if (!text.isNull()) {
                if (gb18030)
                    *gb18030 = true;
                // Written back only where the text gives these bytes again.
                faithful = CChangeType::encodeGb18030(text) == bytes;
            }
        } else {
            // A file holding nothing but the mark decodes to no characters; it must be empty, not
            // null, or the check below would report it as undecodable.
            if (text.isNull())
                text = QStringLiteral("");
            if (byteOrderMark)
                *byteOrderMark = mark;
        }
    }
    // Leaves writeBack false even where faithful is still true, as when neither decoding fits.
    if (text.isNull())
        return bytes.isEmpty() ? QString(QLatin1String("")) : QString();
    // From here on the text differs from the file, so it must not be written back.
    if (text.contains(QChar(0))) {
        text.replace(QChar(0), QChar(0x2400));
        faithful = false;
    }
    // A text document takes these two as its frames' marks and drops them.
    for (const QChar frameMark : {QChar(0xFDD0), QChar(0xFDD1)}) {
        if (text.contains(frameMark)) {
            text.replace(frameMark, QChar::ReplacementCharacter);
            faithful = false;
        }
    }
    if (writeBack)
        *writeBack = faithful;
    return text;
}

QStringList CFileFunc::changeImageToSourcePath(const QString& folder, const QStringList& andName)
{
    // Joins names to the folder without looking at the disk, so the paths need not exist.
    QStringList paths;
    paths.reserve(andName.size());
    for (const QString& n : andName)
        paths.append(folder + QLatin1Char('/') + n);
    return paths;
}

std::optional<QStringList> CFileFunc::getOnepathfilesNoDir(const QString& folder)
{
    std::optional<QStringList> names = listFolder(folder);
    if (!names)
        return std::nullopt;
    QStringList result;
    for (const QString& n : *names) {
        const QString full = folder + QLatin1Char('/') + n;
        struct stat st {};
        // stat follows links: a link to a folder is left out and a link to a file is kept. An
        // entry whose stat fails, such as a broken link, is left out too.
        if (::stat(QFile::encodeName(full).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            result.append(full);
    }
    return result;
}
