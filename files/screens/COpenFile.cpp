/*
 * Picks the page for a file by its extension, through a chain of kind tests in which the first
 * match wins, and passes the path and controller on to CUseOpForPubFuncs.
 */
#include "files/screens/COpenFile.h"

#include "foundation/shell/CUseOpForPubFuncs.h"

#include <QFileInfo>
#include <QImage>

void COpenFile::openFile(const QString& path, platform::ViewController* controller, bool isOpenPDF, bool textEdit)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone fails it; the second test lets such a
    // link through.
    if (!info.exists() && !info.isSymLink())
        return;
    const QString ext = fileExtension(path);
    // With isOpenPDF false a PDF fails its own test and runs on through the later ones, down to
    // the last branch if none matches.
    if (isFileTxt(ext))
        CUseOpForPubFuncs::showEditFileController(textEdit, path, controller);
    else if (isFileRtText(ext))
        CUseOpForPubFuncs::showEditFileRtController(textEdit, path, controller);
    else if (isFileHtml(ext))
        CUseOpForPubFuncs::showWebViewPopController(controller, path);
    else if (isFilePdf(ext) && isOpenPDF)
        CUseOpForPubFuncs::showPdfController(controller, path);
    else if (isFileAudio(ext))
        CUseOpForPubFuncs::showAudioPlayerController(path, controller);
    else if (isFileImage(ext))
        CUseOpForPubFuncs::editImage(QImage(), controller, path); // the page reads the file off the main thread
    else if (isFileChm(ext))
        CUseOpForPubFuncs::showChmBrowserController(path, controller);
    else
        CUseOpForPubFuncs::openFileUseSysBrowser(path, controller);
}

void COpenFile::openFile(const QString& path, platform::ViewController* controller)
{
    openFile(path, controller, true, true);
}
