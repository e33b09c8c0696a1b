// tarnvel-pyhost: runs one Python text for the app (see CPyHost).
#include "console/pyhost/CPyHost.h"

#include <cstdio>
#include <fcntl.h>

int main()
{
    if (fcntl(pyhost::kControlFd, F_GETFD) < 0) {
        std::fputs("tarnvel-pyhost is started by Tarnvel; it reads its run on descriptor 3.\n", stderr);
        return 64;
    }
    // The host lives as long as the process: its control thread (detached,
    // blocked reading the app's frames, or on a busy machine not even
    // started yet) may still use it while the process exits.
    static CPyHost* const host = new CPyHost;
    return host->exec();
}
