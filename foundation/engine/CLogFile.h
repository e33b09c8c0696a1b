#pragma once

// The program-wide log entry points. They take a format and its arguments
// and discard them: nothing is printed or written.
class CLogFile {
public:
    template <typename... Args>
    static void SIMLog(Args&&...) {}
    template <typename... Args>
    static void ErrorLog(Args&&...) {}
    template <typename... Args>
    static void ImportLog(Args&&...) {}
};
