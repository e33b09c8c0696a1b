#pragma once
// The process the app starts splits in two at its start: the child serves
// the run; the parent stays its supervisor, a child subreaper, so that every
// process the run starts stays below it, also one that leaves its process
// group or session (os.setsid()) and is orphaned. The supervisor ends that
// whole tree when the run is over, when the app stops it (shuts the control
// socket) and when the app goes: SIGTERM to all but the run's interpreter
// (which the stop unwinds), SIGKILL to what is left after the grace. It
// ends once the tree is gone, with the interpreter's status, so that to the
// app the end of its child is the end of the run's every process.
class HostSupervisor {
public:
    static constexpr int kGraceMs = 300;

    // What keeps an interpreter that is already going sound across the fork.
    struct ForkHooks {
        void (*before)();
        void (*parent)(); // after a fork that failed
        void (*child)();
    };

    // Returns in the child (hooks may be null). Where no fork can be made it
    // returns in the one process, which serves the run unsupervised.
    static void split(int controlFd, const ForkHooks* hooks);
};
