#pragma once
// The processes below one process, as /proc shows them, and their end. No
// Qt: the interpreter host links it too.
#include <sys/types.h>
#include <vector>

class ProcessTree {
public:
    struct Process {
        pid_t pid = 0;
        pid_t ppid = 0;
        unsigned long long start = 0; // start time, in clock ticks after boot
        char state = 0;               // 'Z': ended, waiting to be reaped
    };

    // Every process below root now (root not included), ended ones too.
    static std::vector<Process> below(pid_t root);
    // The process's entry, when it exists.
    static bool read(pid_t pid, Process& process);
    // Sends sig to each process that is still the one listed (its start
    // time unchanged; through a pidfd, so that a number taken meanwhile by
    // another process is never signalled). Ended ones are passed over.
    // Returns how many were signalled.
    static int signal(const std::vector<Process>& processes, int sig, pid_t except = 0);
    // SIGKILL to every process below root, again until none is left alive
    // (ended ones wait for their reaper) or `rounds` have passed; true when
    // none is left alive.
    static bool killBelow(pid_t root, int rounds = 200);
    // Whether any process below root is alive.
    static bool anyAliveBelow(pid_t root);
};
