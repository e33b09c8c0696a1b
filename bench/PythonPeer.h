#pragma once
// The peer of the benchmarks: /usr/bin/python3 run the way a user would,
// without PYTHON* variables, its output into /dev/null.
#include <QElapsedTimer>

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchpeer {

// Wall time in milliseconds of /usr/bin/python3 with the arguments; -1 when
// it cannot be started.
inline double pythonWallMs(const std::vector<const char*>& args)
{
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3")};
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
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
    int status;
    waitpid(pid, &status, 0);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace benchpeer
