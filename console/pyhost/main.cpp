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
    CPyHost host;
    return host.exec();
}
