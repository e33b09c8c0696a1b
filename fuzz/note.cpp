// Rich-text notes: the input is the file. Its records are read, and loaded
// into a document as the note page does. A note that loads whole saves to
// bytes that load to the same text and save to the same bytes again.
#include "editor/engine/CRtTextManager.h"
#include "fuzz/FuzzEngineGui.h"

#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startEngineGui();
    // The picture decoder's complaints about broken bytes are expected.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    CRtTextManager::readRecords(bytes);
    QTextDocument read;
    if (!CRtTextManager::loadText(bytes, &read))
        return 0;
    const QByteArray saved = CRtTextManager::saveAttrText(&read);
    QTextDocument again;
    if (!CRtTextManager::loadText(saved, &again))
        fuzzsupport::fail("a saved note does not load");
    if (again.toPlainText() != read.toPlainText())
        fuzzsupport::fail("a saved note loads to another text");
    if (CRtTextManager::saveAttrText(&again) != saved)
        fuzzsupport::fail("a saved note saves to other bytes");
    return 0;
}
