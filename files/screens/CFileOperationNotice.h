#pragma once
#include "files/engine/CFileOperation.h"

#include <QString>

// The texts the file manager shows for the file operations: the notices for
// their results, the name alert and the question before a delete.
class CFileOperationNotice {
public:
    // The short notice for a result; null for success.
    static QString noticeText(const CFileOperation::Result& result);
    // The notice for a report, one line per kind of failure with the names
    // it concerns; null when every entry was handled.
    static QString noticeText(const CFileOperation::Report& report);
    // The text followed by the permission note in brackets when the error is
    // a permission error, else the text.
    static QString getNoteFromError(int error, const QString& beginText);

    // The name alert's title and placeholder.
    static QString alertTitle(CFileOperation::NewKind kind);
    static QString alertPlaceholder(CFileOperation::NewKind kind);
    // The question before deleting; with a count, the question for All and
    // SearchResults names it.
    static QString deleteConfirmText(CFileOperation::DeleteKind kind, int count = -1);
};
