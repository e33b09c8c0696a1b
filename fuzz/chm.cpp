// CHM files: the input is the file. It goes through the checks made on the
// raw bytes before CHMLib may open it, then its system record, home page,
// contents and index are read as the reader reads them, and the contents
// are walked page by page.
#include "fuzz/FuzzSupport.h"
#include "platform/core/PlatformPaths.h"
#include "readers/engine/CHMDocument.h"

#include <QEventLoop>
#include <QTimer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start();
    platform::PlatformPaths::setHome(fuzzsupport::freshFolder(QStringLiteral("home")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzsupport::folder() + QStringLiteral("/input.chm");
    if (!fuzzsupport::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        fuzzsupport::fail("the input could not be written");
    CHMDocument* document = CHMDocument::OpenDocument(QStringLiteral("input.chm"), path);
    if (!document->isTocIdxReady()) {
        QEventLoop loop;
        QObject::connect(document, &CHMDocument::tocIdxParsed, &loop, &QEventLoop::quit);
        // A hang guard only.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!document->isTocIdxReady())
        fuzzsupport::fail("the contents and index were never read");
    document->content(document->homePath());
    if (CHMLinkItem* item = document->itemForPath(document->homePath())) {
        QList<CHMLinkItem*> ancestors;
        document->itemForPath(item->path(), &ancestors);
        for (int i = 0; item && i < 1000; ++i) {
            document->content(item->path());
            item = document->nextPage(item);
        }
    }
    CHMDocument::CloseDocument();
    return 0;
}
