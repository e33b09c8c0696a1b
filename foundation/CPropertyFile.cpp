/*
 * Reads and writes property lists, either at a full path or by a name that documentsFile places in
 * the Documents folder. The name variants only build the path and pass on to the full-path ones.
 */
#include "foundation/CPropertyFile.h"

#include "platform/PlatformPaths.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

using platform::PropertyList;

QString CPropertyFile::documentsFile(const QString& name)
{
    return platform::PlatformPaths::documents() + QLatin1Char('/') + name;
}

bool CPropertyFile::writePropertyToFile_andFullPath(const QVariant& object, const QString& fullPath)
{
    // An invalid QVariant stands for nil and is refused before an existing file is touched.
    if (!object.isValid() || fullPath.isEmpty())
        return false;
    return PropertyList::writeFile(object, fullPath, PropertyList::Format::Binary);
}

bool CPropertyFile::writePropertyToFile_andPath(const QVariant& object, const QString& name)
{
    return writePropertyToFile_andFullPath(object, documentsFile(name));
}

QVariant CPropertyFile::readPropertyFromFullFile(const QString& fullPath)
{
    // A failed read becomes an invalid QVariant, the same answer as for a missing file.
    return PropertyList::readFile(fullPath).value_or(QVariant());
}

QVariant CPropertyFile::readPropertyFromFile(const QString& name)
{
    const QString path = documentsFile(name);
    if (!QFileInfo::exists(path))
        return {};
    return readPropertyFromFullFile(path);
}
