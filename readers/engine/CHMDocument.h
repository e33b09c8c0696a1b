#pragma once
#include "readers/engine/CHMLinkItem.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// A compiled HTML help file read through CHMLib: its objects, home page,
// contents and index, and the preferences kept per file name. Each reader
// holds its own document; the current one is that of the reader shown last
// (the one the "itss" pages and the settings page serve), and it stays open
// after its reader closes. The contents and
// index are parsed on a worker thread in the chosen text encoding; their
// readiness is posted as kTocReady and then kIdxReady on the main thread.
class CHMDocument : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTocReady = "CHMDocumentTOCReady";
    static constexpr const char* kIdxReady = "CHMDocumentIDXReady";
    // Preference keys.
    static constexpr const char* kLastPath = "last path";
    static constexpr const char* kZoomFactor = "zoomFactor";
    static constexpr const char* kTextEncoding = "text_encoding";
    // The user-defaults key of the per-file preferences.
    static constexpr const char* kFilePreferences = "FilePreferences";

    static CHMDocument* CurrentDocument();
    static std::shared_ptr<CHMDocument> sharedCurrentDocument();
    // Makes a document that a reader holds the current one again.
    static void setCurrentDocument(std::shared_ptr<CHMDocument> document);
    // Makes the file the current document and starts parsing its contents
    // and index. The same file again keeps the current document.
    static CHMDocument* OpenDocument(const QString& fileName, const QString& fullPath);
    // Closes the current document (tests).
    static void CloseDocument();

    ~CHMDocument() override;

    const QString& fileName() const { return m_FileName; }
    const QString& filePath() const { return m_FilePath; }
    // Whether the file could be read as a CHM file at all.
    bool isReadable() const;
    QString homePath() const { return m_HomePath; }
    QString title() const { return m_Title; }

    // Objects inside the file; paths with or without the leading "/".
    bool exist(const QString& path) const;
    QByteArray content(const QString& path) const;
    // Objects larger than this are refused (a damaged length field).
    static constexpr qint64 kMaxObjectSize = 256LL * 1024 * 1024;

    bool isTocReady() const { return m_TocReady; }
    bool isIdxReady() const { return m_IdxReady; }
    bool isTocIdxReady() const { return m_TocReady && m_IdxReady; }
    // Drops the contents and index and parses them again.
    void reloadTocIdx();
    // The contents' top level and the index root (its children are the
    // letter groups). Null while not ready.
    std::shared_ptr<CHMLinkItem> tocItems() const { return m_Toc; }
    std::shared_ptr<CHMLinkItem> indexItems() const { return m_Index; }
    bool hasToc() const { return m_Toc && m_Toc->numberOfChildren() > 0; }
    bool hasIndexItems() const { return m_Index && m_Index->numberOfChildren() > 0; }

    // The first contents entry for a path (its ancestors from the top level
    // down in `ancestors`), or null.
    CHMLinkItem* itemForPath(const QString& path, QList<CHMLinkItem*>* ancestors = nullptr) const;
    // The previous and next page of an entry in the contents' page order.
    CHMLinkItem* prevPage(CHMLinkItem* item) const;
    CHMLinkItem* nextPage(CHMLinkItem* item) const;
    bool hasPrevPage(CHMLinkItem* item) const { return prevPage(item) != nullptr; }
    bool hasNextPage(CHMLinkItem* item) const { return nextPage(item) != nullptr; }

    // Preferences of this file name.
    QVariant getPreferenceForKey(const QString& key) const;
    void setPreference(const QVariant& value, const QString& key);
    QString currentEncodingName() const { return getPreferenceForKey(QString::fromLatin1(kTextEncoding)).toString(); }
    // The encoding the file's language implies, used when neither the user
    // nor a page names one.
    QString languageEncodingName() const { return m_LanguageEncoding; }

    float zoomFactor() const;
    void zoomIn();
    void zoomOut();

    // Parses a sitemap (.hhc or .hhk) in an encoding: the chosen one, else
    // the one the text declares, else UTF-8 when it is valid, else the
    // fallback. Returns the root whose children are the top level.
    static std::shared_ptr<CHMLinkItem> parseSitemap(const QByteArray& bytes, const QString& encoding,
                                                     const QString& fallbackEncoding);
    // Groups index entries by first letter (capital; "#" for what sorts
    // before "a"); groups sorted, entries in index order, sub-entries after
    // their parent.
    static std::shared_ptr<CHMLinkItem> groupIndex(const CHMLinkItem& flatRoot);
    // A path as written in a sitemap or a URL, made comparable: no leading
    // "/", "\\" as "/", no "ms-its:file.chm::" prefix, no escapes, lower case.
    static QString comparablePath(const QString& path);
    // The Windows code page of a locale identifier, as an encoding name.
    static QString encodingForLcid(quint32 lcid);

Q_SIGNALS:
    void tocIdxParsed();

private:
    struct Handle;
    CHMDocument(const QString& fileName, const QString& fullPath);
    void readSystemInfo();
    void installParsed(quint64 generation, std::shared_ptr<CHMLinkItem> toc, std::shared_ptr<CHMLinkItem> index);

    QString m_FileName;
    QString m_FilePath;
    std::shared_ptr<Handle> m_Handle;
    QString m_HomePath;
    QString m_Title;
    QString m_TocPath;
    QString m_IndexPath;
    QString m_LanguageEncoding;
    std::shared_ptr<CHMLinkItem> m_Toc;
    std::shared_ptr<CHMLinkItem> m_Index;
    QList<CHMLinkItem*> m_PageOrder;
    QHash<QString, int> m_PageIndex; // comparable path -> first place in m_PageOrder
    QHash<const CHMLinkItem*, int> m_ItemPlace; // entry -> its place in m_PageOrder
    bool m_TocReady = false;
    bool m_IdxReady = false;
    quint64 m_Generation = 0;
};
