#pragma once
#include <QByteArray>

#include <cstdint>
#include <vector>

// The QR symbol of some bytes at error correction L (8-bit data), with
// libqrencode.
class QrEncoder {
public:
    // False when no symbol holds the bytes; else `width` × `width` modules,
    // one byte each, row by row from the top left.
    static bool encode(const QByteArray& bytes, int* width, std::vector<std::uint8_t>* modules);
};
