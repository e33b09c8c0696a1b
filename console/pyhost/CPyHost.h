#pragma once
// The interpreter host: one fresh CPython per process, started ahead as a
// spare, given one run by the app over the control socket (see
// console/engine/PyHostProtocol.h), then finalised.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "console/engine/PyHostProtocol.h"

struct _ts; // the interpreter's thread state

class CPyHost {
public:
    static constexpr int kStdoutBuffer = 64 * 1024;

    // The system's package folders, as the site module names them, when the
    // app knows them from an earlier host (else the host asks the module).
    // startInterpreter: the host makes and ends the interpreter itself (an
    // executable linking it), else it runs inside one already going (an
    // extension module loaded by python3, see module.cpp).
    explicit CPyHost(std::optional<std::vector<std::string>> packageFolders = std::nullopt,
                     bool startInterpreter = true)
        : m_packageFolders(std::move(packageFolders))
        , m_startInterpreter(startInterpreter)
    {
    }

    // The whole life of the host; the result is the process's exit status.
    // Inside a running interpreter the end of the run is reported when the
    // interpreter has been finalised.
    int exec();

    static CPyHost* instance() { return s_instance; }

    // Entry points of the functions installed in the interpreter.
    struct Line {
        std::string bytes;
        bool eof = false;
    };
    // Asks the app for a line and waits with the interpreter lock released.
    // False when the run was stopped meanwhile.
    bool requestLine(pyhost::InputKind kind, Line& line);
    const std::string& scriptFolder() const { return m_scriptFolder; }
    bool isStopped();
    // The run's code may be going (a stop has something to unwind).
    bool isPythonLive();
    // Hands a picture's bytes to the app (only its length when it is over
    // the limit) and waits until the app has handled it, so that later output
    // comes after it. Called without the interpreter lock. False when the
    // run was stopped or the app is gone.
    bool sendPicture(const char* data, size_t size);
    // Lines of a pasted block not yet read by the interactive loop.
    std::deque<std::string>& pendingLines() { return m_pendingLines; }
    // This process is a child the run forked (os.fork(), multiprocessing):
    // the app's console, the control thread and the flusher belong to the
    // run's own process, so the child reads and ends as under python3.
    bool isForkChild() const { return m_forkChild; }

private:
    bool initialise();
    bool startInterpreter();
    bool addPackageFolders();
    bool setSiteBuiltins();
    bool readRun();
    void warmUp();
    bool installGlue();
    bool widenStdoutBuffer();
    bool setSearchPath();
    int runCode();
    int runInteractive();
    int finishWithError();
    void controlLoop();
    // Flushes standard output now and then while the run goes on, so that a
    // print shows even when the run then waits or computes for long.
    void startFlusher();
    void stopFlusher();
    void onStop();
    bool send(const std::string& frame);
    bool readFrame(pyhost::FrameType& type, std::string& body);

    static CPyHost* s_instance;

    pyhost::FrameBuffer m_in;
    std::mutex m_sendMutex;

    uint8_t m_mode = 0;
    std::string m_otherScripts, m_scriptFolder, m_otherFiles, m_code, m_codePath, m_mainFile;
    std::vector<std::string> m_libraryDirs;
    std::optional<std::vector<std::string>> m_packageFolders;
    bool m_startInterpreter = true;
    int m_status = 0;
    static void reportDoneAtExit();
    static void afterForkChild();
    bool m_forkChild = false;
    bool installForkHooks();

    pthread_t m_mainThread{};
    std::mutex m_mutex; // guards the fields below
    std::condition_variable m_cond;
    std::deque<Line> m_lines;
    int m_picturesShown = 0;
    bool m_stopped = false;
    bool m_pythonLive = false; // pending calls may be added
    std::mutex m_inputMutex;   // one line request at a time
    std::mutex m_pictureMutex; // one picture at a time

    std::deque<std::string> m_pendingLines;

    static constexpr int kFlushEveryMs = 50;
    std::thread m_flusher;
    // The flusher's own thread state, made and deleted by the main thread: a
    // thread state made or deleted on another thread holds the interpreter's
    // list lock, and a fork of the run's code meanwhile would leave the child
    // waiting for it forever.
    _ts* m_flusherState = nullptr;
    std::mutex m_flushMutex;
    std::condition_variable m_flushCond;
    bool m_flushStop = false;
    // Held by the flusher while it flushes, and by a thread of the run that
    // forks: a child must not start with a stream's lock held by the
    // flusher, which it has not.
    std::mutex m_flushGate;

public:
    // os.fork() hooks of the run's process (with the interpreter lock).
    void beforeFork();
    void afterForkParent();
};
