#pragma once
// The framed protocol between the app's script thread and tarnvel-pyhost.
// Plain C++ (no Qt): the host includes it too.
//
// Descriptors of the host: 0 is /dev/null, 1 and 2 are the output pipe (raw
// bytes, block-buffered by Python), 3 is the control socket carrying frames.
// A frame is a 32-bit little-endian length n, then n bytes: one type byte
// followed by the body.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pyhost {

constexpr int kControlFd = 3;
constexpr uint32_t kMaxFrame = 256u << 20;
// A picture a run shows is at most this many bytes; a larger one is only
// announced (its length without its bytes) and never shown.
constexpr uint32_t kMaxPicture = 32u << 20;

enum FrameType : uint8_t {
    // app -> host
    kRun = 1,  // u8 mode, then strings: other-scripts folder, script folder, other-files folder, code,
               // the path of the code's file or a bare name (empty or absent: the code has
               // none), and for a bare name the file holding the code, which the run's
               // __main__ names as its file (processes the run spawns import it)
    kLine = 2, // u8 end-of-input flag, then the line's bytes
    kStop = 3, // unwind the run and end
    kPictureShown = 4, // the last kPicture was handled: the run goes on
    // host -> app
    kReady = 10, // the interpreter is initialised and waits for kRun; strings: the
                 // system's package folders, which later hosts are given as arguments
    kInput = 11, // u8 kind: the run waits for a kLine
    kDone = 12,  // i32 exit status; every output byte was written before
    kPicture = 13, // u32 length of the picture, then its bytes (none when the
                   // length is over kMaxPicture); output written before it comes
                   // first, and the run waits for kPictureShown
};

enum RunMode : uint8_t {
    kRunOnce = 1,     // run the code in __main__
    kInteractive = 2, // interactive loop fed line by line
};

enum InputKind : uint8_t {
    kInputBuiltin = 1,     // input(): raise the keyboard, line without newline
    kInputInteractive = 2, // the interactive prompt: line with its newline
};

// Builds a frame's bytes.
class FrameWriter {
public:
    explicit FrameWriter(FrameType type) { m_bytes.assign(4, '\0'); m_bytes.push_back(char(type)); }
    FrameWriter& u8(uint8_t v) { m_bytes.push_back(char(v)); return *this; }
    FrameWriter& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(char((v >> (8 * i)) & 0xff));
        return *this;
    }
    FrameWriter& i32(int32_t v) { return u32(uint32_t(v)); }
    FrameWriter& str(std::string_view s) { u32(uint32_t(s.size())); m_bytes.append(s); return *this; }
    FrameWriter& raw(std::string_view s) { m_bytes.append(s); return *this; }
    const std::string& bytes()
    {
        const uint32_t n = uint32_t(m_bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            m_bytes[i] = char((n >> (8 * i)) & 0xff);
        return m_bytes;
    }

private:
    std::string m_bytes;
};

// Reads the body of one frame; every read fails softly past the end.
class FrameReader {
public:
    explicit FrameReader(std::string_view body) : m_body(body) {}
    bool ok() const { return m_ok; }
    uint8_t u8()
    {
        if (!need(1))
            return 0;
        return uint8_t(m_body[m_pos++]);
    }
    uint32_t u32()
    {
        if (!need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(m_body[m_pos + i])) << (8 * i);
        m_pos += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    std::string str()
    {
        const uint32_t n = u32();
        if (!need(n))
            return {};
        std::string s(m_body.substr(m_pos, n));
        m_pos += n;
        return s;
    }
    bool atEnd() const { return m_pos >= m_body.size(); }
    std::string rest()
    {
        std::string s(m_body.substr(m_pos));
        m_pos = m_body.size();
        return s;
    }

private:
    bool need(size_t n)
    {
        if (!m_ok || m_body.size() - m_pos < n)
            return m_ok = false;
        return true;
    }
    std::string_view m_body;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Collects stream bytes and cuts them into frames.
class FrameBuffer {
public:
    void append(const char* data, size_t n) { m_bytes.append(data, n); }
    // The next complete frame; false when none is complete yet. A frame
    // longer than kMaxFrame marks the stream bad.
    bool next(FrameType& type, std::string& body)
    {
        if (m_bad || m_bytes.size() - m_pos < 4)
            return false;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= uint32_t(uint8_t(m_bytes[m_pos + i])) << (8 * i);
        if (n == 0 || n > kMaxFrame) {
            m_bad = true;
            return false;
        }
        if (m_bytes.size() - m_pos - 4 < n)
            return false;
        type = FrameType(uint8_t(m_bytes[m_pos + 4]));
        body.assign(m_bytes, m_pos + 5, n - 1);
        m_pos += 4 + n;
        if (m_pos == m_bytes.size()) {
            m_bytes.clear();
            m_pos = 0;
        } else if (m_pos > (1u << 20)) {
            m_bytes.erase(0, m_pos);
            m_pos = 0;
        }
        return true;
    }
    bool bad() const { return m_bad; }

private:
    std::string m_bytes;
    size_t m_pos = 0;
    bool m_bad = false;
};

} // namespace pyhost
