// Peer packets: the first bytes of the input are the reads a handler makes
// (integers of every width, strings, blocks), the rest the packet. No read
// passes the end.
#include "fuzz/FuzzSupport.h"
#include "transfer/engine/CPeerConAnalysisBase.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::start();
    if (size < 1)
        return 0;
    const size_t reads = std::min<size_t>(data[0] % 16, size - 1);
    const QByteArray packet(reinterpret_cast<const char*>(data) + 1 + reads, qsizetype(size - 1 - reads));
    CPeerConAnalysisBase reader;
    reader.analysisPrepare(packet);
    for (size_t i = 0; i < reads; ++i) {
        const uint8_t op = data[1 + i];
        switch (op % 3) {
        case 0:
            reader.analysisInt(int(op / 3) % 11 - 1); // widths -1 to 9
            break;
        case 1:
            reader.analysisStr();
            break;
        default:
            reader.analysisBinary();
            break;
        }
        if (reader.position() < 0 || reader.position() > packet.size())
            fuzzsupport::fail("a read passed the end of the packet");
    }
    return 0;
}
