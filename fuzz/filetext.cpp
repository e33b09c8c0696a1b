// A file read as the editor's text: the input is the file. A text that may
// be written back gives the file's bytes again when saved as UTF-8 (with
// its byte-order mark), unless it was read with the GB 18030 fallback.
#include "files/engine/CFileFunc.h"
#include "fuzz/FuzzSupport.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzsupport::folder() + QStringLiteral("/file.py");
    if (!fuzzsupport::writeFile(path, bytes))
        fuzzsupport::fail("the input could not be written");
    bool writeBack = false;
    bool mark = false;
    const QString text = CFileFunc::readOneFileText(path, &writeBack, &mark);
    if (text.isNull() || !writeBack)
        return 0;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (utf8.hasError())
        return 0; // the fallback's text is saved as UTF-8
    const QByteArray saved = (mark ? QByteArray("\xef\xbb\xbf") : QByteArray()) + text.toUtf8();
    if (saved != bytes)
        fuzzsupport::fail("a text that may be written back does not give its file's bytes");
    return 0;
}
