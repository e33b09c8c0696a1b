// Word lists and word colours: the input is the file, put in place of each
// of the editor's three word lists and of the colour file, which are then
// read as the editor reads them.
#include "editor/engine/CKeyWorkManager.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/engine/CPropertyFile.h"
#include "fuzz/FuzzEngineGui.h"

#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startEngineGui();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString colours = CWordColorManager::filePath();
    QDir().mkpath(QFileInfo(colours).absolutePath());
    for (const QString& path :
         {CPropertyFile::documentsFile(QStringLiteral("editKeyWordColorFile.plist")),
          CPropertyFile::documentsFile(QStringLiteral("editKeyWordObjectFile.plist")),
          CPropertyFile::documentsFile(QStringLiteral("editKeyWordFile.plist")), colours}) {
        if (!fuzzsupport::writeFile(path, bytes))
            fuzzsupport::fail("the input could not be written");
    }
    CKeyWorkManager::clearColorKeyWords();
    CKeyWorkManager::clearColorObjectKeyWords();
    if (CKeyWorkManager::getColorKeyWords().isEmpty() || CKeyWorkManager::getColorObjectKeyWords().isEmpty()
        || CKeyWorkManager::getEditKeyWords().isEmpty())
        fuzzsupport::fail("a word list read empty instead of its built-in words");
    CWordColorManager::getWordColorManager()->load();
    for (int i = 0; i < CWordColorManager::getWordColorManager()->getNumTypes(); ++i)
        CWordColorManager::getWordColorManager()->getIndexColor(i);
    return 0;
}
