#pragma once
#include "transfer/engine/CWTZHTTPUseConnection.h"

// The publishing server's connection: the transfer routing with a read-only
// folder page of its own template (no delete or new-folder controls), GET
// and HEAD only, and files sent with a type by their extension.
class CDisHTTPUseConnection : public CWTZHTTPUseConnection {
    Q_OBJECT
public:
    using CWTZHTTPUseConnection::CWTZHTTPUseConnection;

    bool supportsMethod(const QByteArray& method, const QString& atPath) const override;
    QStringList directoryIndexFileNames() const override;
    void setHttpContentType(platform::HttpMessage& response, const QString& path) const override;
    QString columnHeadsHtml() const override;
    QString entryHtml(const QString& subPath, const QString& name, const QString& full, bool isDir) const override;
    QString toolsHtml(const QString&) const override { return {}; }
    QString iconFileName(const QString& name, bool isFolder) const override;

    // The Content-Type of a served file by its extension.
    static QByteArray contentTypeForPath(const QString& path);
};
