/*
 * Reports free disk space, as a number or as readable text, and reads the app's and the system's
 * versions as numbers that can be compared.
 */
#include "foundation/engine/CDeviceFacts.h"

#include "platform/core/Bundle.h"
#include "platform/core/PlatformPaths.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>

#include <sys/statvfs.h>

float CDeviceFacts::getTotalDiskSpaceInBytes()
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(platform::PlatformPaths::home()).constData(), &st) != 0)
        return -1.0f;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Multiplying as
    // doubles avoids integer overflow.
    return static_cast<float>(static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize));
}

QString CDeviceFacts::getDiskSpaceStr(float bytes)
{
    const double n = bytes;
    double value = n;
    const char* unit = "GB";
    if (n >= 0 && n < 1024.0) {
        unit = "B";
    } else if (n >= 1024.0 && n < 1048576.0) {
        value = n / 1024.0;
        unit = "KB";
    } else if (n >= 1048576.0 && n < 1073741824.0) {
        value = n / 1048576.0;
        unit = "MB";
    } else {
        value = n / 1073741824.0;
    }
    QString s = QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 2);
    // Two decimals are always present, so trimming stops at the point at the latest: 1536 bytes
    // gives "1.50" and then "1.5 KB", and "10.00" becomes "10", not "1".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + QLatin1Char(' ') + QLatin1String(unit);
}

QString CDeviceFacts::getSubVersion() { return platform::Bundle::shortVersion(); }
QString CDeviceFacts::getVersion() { return platform::Bundle::version(); }

int CDeviceFacts::getSaveReviewVersion()
{
    // Version "9.5" gives 95; text that is not a plain number, such as "1.2.3", gives 0.
    return static_cast<int>(getVersion().toDouble() * 10.0 + 1e-9);
}

bool CDeviceFacts::checkVersion(float version)
{
    return QSysInfo::productVersion().toFloat() >= version - 0.000001f;
}
