#pragma once
#include "transfer/engine/CHttpUseConnection.h"

#include <QDateTime>
#include <QMap>
#include <memory>

class CMultipartReader;

// The Wi-Fi transfer's connection: a folder is answered with the folder page
// (built into the page template), a file with its bytes, a property list
// with its XML form, paths under the static prefix with the page's own
// files; POSTs delete, make folders and upload.
class CWTZHTTPUseConnection : public CHttpUseConnection {
    Q_OBJECT
public:
    static const QString kStaticPrefix;       // "/USER88file01235577"
    static const QString kIconPath;           // kStaticPrefix + "/image/files/"
    static const char* const kProgressNotification; // "uploadfileprogress"
    // A connection posts its upload progress at most this often, and always
    // once the body is whole.
    static constexpr qint64 kProgressIntervalMs = 100;
    // Milliseconds of a steady clock; tests give their own (null: the real one).
    static void setProgressClockForTesting(qint64 (*clock)());

    CWTZHTTPUseConnection(qintptr descriptor, const platform::HttpServerConfig& configuration, const QString& andFilePath);
    ~CWTZHTTPUseConnection() override;

    bool supportsMethod(const QByteArray& method, const QString& atPath) const override;
    std::unique_ptr<platform::HttpResponse> httpResponseForMethod(const QByteArray& method, const QString& path) override;

    // The URL path of an entry: components percent-encoded, a folder ending in "/".
    static QString getNextSubPath(const QString& path, const QString& andName, bool andIsDict);
    // The parent of a folder-relative path ("/" for the top).
    static QString parentSubPath(const QString& path);

    // The folder list (the page's "TABLE_CONTENT") and its parts.
    QString folderListHtml(const QString& subPath, const QString& folder) const;
    virtual QString columnHeadsHtml() const;
    virtual QString entryHtml(const QString& subPath, const QString& name, const QString& full, bool isDir) const;
    // The controls under the list (the new-folder button and its form).
    virtual QString toolsHtml(const QString& here) const;
    // The icon file of an entry on the page.
    virtual QString iconFileName(const QString& name, bool isFolder) const;

    // A link whose target is not inside the served folder (or is missing):
    // the list shows the link itself, nothing of what it points at.
    bool isLinkOut(const QString& full) const;

    // Texts of the list; of a link itself, or of what a path leads to.
    static QString lastChange(const QString& path, bool linkItself = false);
    static QString prettySize(const QString& path, bool linkItself = false);
    static QString prettyBytes(double bytes);
    static QString htmlEscaped(const QString& text);
    // A name for the page's script (percent-encoded, safe in any quotes).
    static QString scriptName(const QString& name);
    static QString freeSpaceText();

    // Upload hooks.
    void startPostClearData() override;
    void processDataChunk(const QByteArray& postDataChunk) override;
    bool finishBody() override;
    int failedBodyStatus() const override { return m_uploadStatus; }
    QString failedBodyText() const override { return m_uploadText; }
    void abortBody() override;

    QString m_TransFileName() const { return m_TransFileNameValue; }
    void setM_TransFileName(const QString& name) { m_TransFileNameValue = name; }
    const QMap<QString, QString>& m_QueryDict() const { return m_QueryDictValue; }

protected:
    std::unique_ptr<platform::HttpResponse> folderPage(const QString& subPath, const QString& folder);
    std::unique_ptr<platform::HttpResponse> propertyListResponse(const QString& path) const;

private:
    void fileBegan(const QString& fileName);
    void fileData(const char* data, qsizetype size);
    // Writes what waits in m_fileHead; false when the write failed.
    bool writeFileHead();
    void fileEnded();
    void storeUpload();
    // The "name" field, else the file part's own name without its folders.
    QString uploadName() const;
    void dropTempFile();
    void failUpload(int status, const QString& text = {});
    void postProgress();

    std::unique_ptr<CMultipartReader> m_reader;
    QMap<QString, QString> m_QueryDictValue;
    QString m_TransFileNameValue;
    QString m_partFileName;
    QString m_uploadFolder;
    QString m_tempPath;
    int m_tempFd = -1;
    // File bytes too few for a write of their own (the reader's kept tail
    // of the last piece): they go out with the next piece.
    QByteArray m_fileHead;
    bool m_fileComplete = false;
    bool m_stored = false;
    int m_uploadStatus = 0;
    QString m_uploadText;
    qint64 m_lastProgressMs = -1;
};
