#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

// The direct entries of one folder as the file system lists them: the raw
// name bytes and the entry type (DT_DIR, DT_LNK, DT_UNKNOWN...).
struct CFolderEntries {
    struct Entry {
        size_t offset; // into names, zero-terminated
        unsigned char type;
    };
    std::string names;
    std::vector<Entry> entries;

    const char* name(const Entry& e) const { return names.data() + e.offset; }
    void clear() { names.clear(); entries.clear(); }
};

// Stateless file operations: listing a folder by suffix and reading files.
// A listing that fails is nullopt, never an empty list.
class CFileFunc {
public:
    // Names of the folder's direct entries ending with one of the suffixes
    // (all entries without suffixes), sorted case-sensitively.
    static std::optional<QStringList> getOneFullPathFiles(const QString& folder,
                                                          const std::optional<QStringList>& andSuffixs);
    // "folder/name" of each entry ending with one of the suffixes, in listing
    // order; no suffixes give an empty list.
    static std::optional<QStringList> getOneFullPathFullFiles(const QString& folder,
                                                              const std::optional<QStringList>& andSuffixs);
    // The whole file; a null QByteArray when it cannot be read.
    static QByteArray readOneFileContentData(const QString& path);
    // The file as text: CR LF and lone CR -> LF; a UTF-16 byte-order mark
    // decodes as UTF-16, else UTF-8, else GB 18030; null when nothing fits.
    // Zero bytes show as U+2400, and U+FDD0 and U+FDD1 (which a text view
    // drops) as U+FFFD. writeBack (optional) tells whether saving the text
    // as UTF-8 gives the file back unchanged apart from line ends: false for
    // UTF-16, zero bytes and those two, which must open read-only.
    static QString readOneFileContent(const QString& path, bool* writeBack = nullptr);
    // The same with every line end as the file has it (LF, CR LF, CR) and
    // without a UTF-8 byte-order mark, which byteOrderMark tells of; gb18030
    // tells that the file is not UTF-8 and was read as GB 18030 (it may be
    // written back only when the text gives the same bytes again).
    static QString readOneFileText(const QString& path, bool* writeBack = nullptr, bool* byteOrderMark = nullptr,
                                   bool* gb18030 = nullptr);
    static QStringList changeImageToSourcePath(const QString& folder, const QStringList& andName);
    // "folder/name" of each entry that is not a folder, in listing order.
    static std::optional<QStringList> getOnepathfilesNoDir(const QString& folder);

    // The folder's direct entry names in the order the file system lists them.
    static std::optional<QStringList> listFolder(const QString& folder);
    // The same with entry types, for an encoded path; false when the folder
    // cannot be listed.
    static bool listFolderEntries(const QByteArray& encodedFolder, CFolderEntries& out);
};
