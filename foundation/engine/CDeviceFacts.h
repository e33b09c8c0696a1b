#pragma once
#include <QString>

// Free space of the home folder's file system, and the app's and the
// system's versions.
class CDeviceFacts {
public:
    // Free bytes of the file system holding the home folder; -1 on failure.
    static float getTotalDiskSpaceInBytes();
    static QString getDiskSpaceStr(float bytes);
    static QString getSubVersion();
    static QString getVersion();
    static int getSaveReviewVersion();
    static bool checkVersion(float version);
};
