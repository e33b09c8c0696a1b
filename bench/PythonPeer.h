#pragma once
// The peer of the benchmarks: /usr/bin/python3 run the way a user would,
// without PYTHON* variables, its output into /dev/null (or a terminal).
#include <QElapsedTimer>

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace benchpeer {

// Wall time in milliseconds of /usr/bin/python3 with the arguments; -1 when
// it cannot be started.
inline double pythonWallMs(const std::vector<const char*>& args, int outputFd = -1)
{
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3")};
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, outputFd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "PYTHON", 6) != 0)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    const bool started = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.data()) == 0;
    posix_spawn_file_actions_destroy(&fa);
    if (!started)
        return -1;
    if (outputFd >= 0)
        ::close(outputFd);
    int status;
    waitpid(pid, &status, 0);
    return double(t.nsecsElapsed()) / 1e6;
}

// The same with the output into a pseudo terminal whose other end is read
// and thrown away, as by a terminal without scrollback.
inline double pythonWallMsToTerminal(const std::vector<const char*>& args)
{
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return -1;
    // The reader empties the terminal until python3 has closed it.
    pid_t reader = fork();
    if (reader == 0) {
        ::close(slave);
        char buf[65536];
        while (::read(master, buf, sizeof buf) > 0) {
        }
        _exit(0);
    }
    const double ms = pythonWallMs(args, slave);
    int status;
    waitpid(reader, &status, 0);
    ::close(master);
    return ms;
}

} // namespace benchpeer
