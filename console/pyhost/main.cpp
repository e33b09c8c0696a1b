// tarnvel-pyhost: runs one Python text for the app (see CPyHost).
#include "console/pyhost/CPyHost.h"

#include <cstdio>
#include <fcntl.h>

#if defined(__SANITIZE_ADDRESS__)
// The interpreter keeps its objects to the end of the process by design; the
// host's environment is filtered, so the sanitizer build's options are here.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:abort_on_error=1";
}
#endif

// The arguments, when given, are the system's package folders (see
// pyhost::kReady).
int main(int argc, char** argv)
{
    if (fcntl(pyhost::kControlFd, F_GETFD) < 0) {
        std::fputs("tarnvel-pyhost is started by Tarnvel; it reads its run on descriptor 3.\n", stderr);
        return 64;
    }
    std::optional<std::vector<std::string>> folders;
    if (argc > 1)
        folders.emplace(argv + 1, argv + argc);
    // The host lives as long as the process: its control thread (detached,
    // blocked reading the app's frames, or on a busy machine not even
    // started yet) may still use it while the process exits.
    static CPyHost* const host = new CPyHost(std::move(folders));
    return host->exec();
}
