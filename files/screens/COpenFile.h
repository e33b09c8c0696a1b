#pragma once
#include "files/engine/CFileKinds.h"

namespace platform {
class ViewController;
}

// Opening a file in the page of its kind; the kinds themselves come from
// CFileKinds.
class COpenFile : public CFileKinds {
public:
    // Opens an existing file in the page of its kind over the controller
    // (text and rich text editable when textEdit; PDF in the reader when
    // isOpenPDF, else the preview). Nothing for a missing file. Main thread.
    static void openFile(const QString& path, platform::ViewController* controller, bool isOpenPDF, bool textEdit);
    static void openFile(const QString& path, platform::ViewController* controller);
};
