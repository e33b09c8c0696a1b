// Multipart form bodies: the first byte sets the size of the pieces the
// body arrives in, the first line is the boundary, the rest the body. Read
// whole and read in pieces, a body gives the same fields, file and end.
#include "fuzz/FuzzSupport.h"
#include "transfer/engine/CMultipartReader.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray readIn(const QByteArray& boundary, const QByteArray& body, qsizetype piece)
{
    QByteArray log;
    CMultipartReader reader(boundary);
    reader.onField = [&](const QString& name, const QString& value) {
        log += "field " + name.toUtf8() + '=' + value.toUtf8() + '\n';
    };
    reader.onFileBegin = [&](const QString& field, const QString& name) { log += "file " + field.toUtf8() + ' ' + name.toUtf8() + '\n'; };
    reader.onFileData = [&](const char* data, qsizetype size) { log.append(data, size); };
    reader.onFileEnd = [&] { log += "\nend of file\n"; };
    for (qsizetype at = 0; at < body.size(); at += piece)
        reader.feed(body.mid(at, piece));
    log += reader.isFinished() ? "finished" : reader.hasError() ? "error" : "open";
    return log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::start();
    if (size < 2)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    const qsizetype eol = rest.indexOf('\n');
    if (eol <= 0 || eol > 70)
        return 0;
    const QByteArray boundary = rest.left(eol);
    const QByteArray body = rest.mid(eol + 1);
    if (readIn(boundary, body, body.size() + 1) != readIn(boundary, body, piece))
        fuzzsupport::fail("a body read in pieces reads otherwise than whole");
    return 0;
}
