#pragma once
#include <QString>
#include <QVariant>

// Property-list files of the app. Writes are binary and atomic; reads take
// any format. A nil result is an invalid QVariant.
class CPropertyFile {
public:
    static bool writePropertyToFile_andFullPath(const QVariant& object, const QString& fullPath);
    // The file of that name in the Documents folder (links not resolved).
    static bool writePropertyToFile_andPath(const QVariant& object, const QString& name);
    static QVariant readPropertyFromFullFile(const QString& fullPath);
    static QVariant readPropertyFromFile(const QString& name);
    static QString documentsFile(const QString& name);
};
