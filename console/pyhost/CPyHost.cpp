#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <frameobject.h>

#include "console/pyhost/CPyHost.h"
#include "console/pyhost/HostSupervisor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pyhost;

CPyHost* CPyHost::s_instance = nullptr;

namespace {

// Owned reference holder.
struct Ref {
    PyObject* p = nullptr;
    Ref() = default;
    explicit Ref(PyObject* o) : p(o) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Py_XDECREF(p); }
    explicit operator bool() const { return p != nullptr; }
    PyObject* get() const { return p; }
    PyObject* release()
    {
        PyObject* o = p;
        p = nullptr;
        return o;
    }
};

// Puts the code's lines into linecache under `name`, for tracebacks of code
// that has no file.
bool cacheSourceLines(const std::string& code, PyObject* name)
{
    // linecache keeps an entry without a modification time until it is
    // cleared, as it does for code typed at the prompt.
    Ref linecache(PyImport_ImportModule("linecache"));
    Ref cache(linecache ? PyObject_GetAttrString(linecache.get(), "cache") : nullptr);
    Ref source(cache ? PyUnicode_DecodeUTF8(code.data(), Py_ssize_t(code.size()), "replace") : nullptr);
    Ref lines(source ? PyUnicode_Splitlines(source.get(), 1) : nullptr);
    if (!lines || !PyDict_Check(cache.get()))
        return false;
    Ref entry(Py_BuildValue("(nOOO)", Py_ssize_t(code.size()), Py_None, lines.get(), name));
    return entry && PyDict_SetItem(cache.get(), name, entry.get()) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path made absolute and normal as os.path.abspath makes it.
std::string absolutePath(const std::string& path)
{
    std::string p = path;
    if (p.empty() || p[0] != '/') {
        char cwd[4096];
        p = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + '/' + p;
    }
    // Two leading slashes stay (POSIX leaves their meaning open), more become one.
    const bool two = p.size() >= 2 && p[1] == '/' && (p.size() == 2 || p[2] != '/');
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= p.size()) {
        const size_t slash = std::min(p.find('/', at), p.size());
        const std::string part = p.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out = two ? "/" : "";
    for (const std::string& part : parts)
        out += '/' + part;
    return out.empty() || out == "/" ? (two ? "//" : "/") : out;
}

// The folder lines of the folder's .pth files, in the order the site module
// reads them (files by name, hidden ones skipped; comments, blank lines and
// lines that run code left out; the line end and trailing blanks cut).
std::vector<std::string> pthFolderLines(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".pth") == 0)
                names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> lines;
    for (const std::string& name : names) {
        std::ifstream in(folder + '/' + name, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#' || line.rfind("import ", 0) == 0 || line.rfind("import\t", 0) == 0)
                continue;
            while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
                line.pop_back();
            if (line.find_first_not_of(" \t\f\v") != std::string::npos)
                lines.push_back(line);
        }
    }
    return lines;
}

bool writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

void flushStream(const char* name)
{
    PyObject* stream = PySys_GetObject(name); // borrowed
    if (!stream || stream == Py_None)
        return;
    Ref r(PyObject_CallMethod(stream, "flush", nullptr));
    if (!r)
        PyErr_Clear();
}

// ---- stop: every Python frame of every thread raises until the run ends ----

int stopTrace(PyObject*, PyFrameObject*, int what, PyObject*)
{
    if (what == PyTrace_CALL || what == PyTrace_LINE || what == PyTrace_OPCODE) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        return -1;
    }
    return 0;
}

// Runs on the main thread with the interpreter lock held.
int stopPending(void*)
{
    // A stop that comes as the run ends finds nothing left to unwind.
    if (!CPyHost::instance() || !CPyHost::instance()->isPythonLive())
        return 0;
    PyThreadState* self = PyThreadState_Get();
    PyInterpreterState* interp = PyThreadState_GetInterpreter(self);
    for (PyThreadState* ts = PyInterpreterState_ThreadHead(interp); ts; ts = PyThreadState_Next(ts)) {
        if (ts == self)
            continue;
        PyThreadState_Swap(ts);
        PyEval_SetTrace(stopTrace, nullptr);
    }
    PyThreadState_Swap(self);
    PyEval_SetTrace(stopTrace, nullptr);
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    return -1;
}

// ---- functions installed in the interpreter ----

PyObject* g_ioOpen = nullptr; // the stock io.open
PyObject* g_stockInput = nullptr; // the stock builtins.input

bool startsWithAsciiAlnum(const char* s)
{
    const unsigned char c = static_cast<unsigned char>(s[0]);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// open(): a relative name starting with a letter or digit that cannot be
// opened is tried once more in the user's script folder.
PyObject* hostOpen(PyObject*, PyObject* args, PyObject* kwargs)
{
    PyObject* result = PyObject_Call(g_ioOpen, args, kwargs);
    if (result || !PyErr_ExceptionMatches(PyExc_OSError) || !CPyHost::instance())
        return result;

    PyObject* file = PyTuple_GET_SIZE(args) > 0 ? PyTuple_GET_ITEM(args, 0)
                                                : (kwargs ? PyDict_GetItemString(kwargs, "file") : nullptr);
    PyObject* opener = PyTuple_GET_SIZE(args) > 7 ? PyTuple_GET_ITEM(args, 7)
                                                  : (kwargs ? PyDict_GetItemString(kwargs, "opener") : nullptr);
    if (!file || PyLong_Check(file) || (opener && opener != Py_None))
        return nullptr;

    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    Ref name(PyOS_FSPath(file));
    Ref encoded;
    if (name) {
        PyObject* b = nullptr;
        if (PyUnicode_FSConverter(name.get(), &b))
            encoded.p = b;
    }
    if (!encoded || PyBytes_GET_SIZE(encoded.get()) == 0 || !startsWithAsciiAlnum(PyBytes_AS_STRING(encoded.get()))) {
        PyErr_Clear();
        PyErr_Restore(type, value, tb);
        return nullptr;
    }
    std::string joined = CPyHost::instance()->scriptFolder();
    joined += '/';
    joined.append(PyBytes_AS_STRING(encoded.get()), size_t(PyBytes_GET_SIZE(encoded.get())));
    Ref retryName(PyUnicode_Check(name.get()) ? PyUnicode_DecodeFSDefaultAndSize(joined.data(), Py_ssize_t(joined.size()))
                                              : PyBytes_FromStringAndSize(joined.data(), Py_ssize_t(joined.size())));
    Ref retryArgs(retryName ? PyTuple_New(PyTuple_GET_SIZE(args) > 0 ? PyTuple_GET_SIZE(args) : 1) : nullptr);
    Ref retryKwargs(kwargs ? PyDict_Copy(kwargs) : nullptr);
    if (retryArgs && (!kwargs || retryKwargs)) {
        PyTuple_SET_ITEM(retryArgs.get(), 0, retryName.release());
        for (Py_ssize_t i = 1; i < PyTuple_GET_SIZE(args); ++i) {
            Py_INCREF(PyTuple_GET_ITEM(args, i));
            PyTuple_SET_ITEM(retryArgs.get(), i, PyTuple_GET_ITEM(args, i));
        }
        if (PyTuple_GET_SIZE(args) == 0 && retryKwargs)
            PyDict_DelItemString(retryKwargs.get(), "file");
        result = PyObject_Call(g_ioOpen, retryArgs.get(), retryKwargs.get());
    }
    if (result) {
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(tb);
        return result;
    }
    PyErr_Clear();
    PyErr_Restore(type, value, tb);
    return nullptr;
}

// os.system(): runs nothing and reports success.
PyObject* hostSystem(PyObject*, PyObject* args, PyObject* kwargs)
{
    static const char* keywords[] = {"command", nullptr};
    PyObject* command = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&:system", const_cast<char**>(keywords), PyUnicode_FSConverter,
                                     &command))
        return nullptr;
    Py_DECREF(command);
    Py_BEGIN_ALLOW_THREADS Py_END_ALLOW_THREADS return PyLong_FromLong(0);
}

// Writes the prompt (when given) to the named standard stream.
bool writePrompt(PyObject* prompt, const char* stream)
{
    if (!prompt || prompt == Py_None)
        return true;
    PyObject* out = PySys_GetObject(stream);
    return !out || out == Py_None || PyFile_WriteObject(prompt, out, Py_PRINT_RAW) == 0;
}

PyObject* raiseStopped()
{
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    return nullptr;
}

// The error of the stock input() at the end of input.
PyObject* raiseEndOfInput()
{
    PyErr_SetString(PyExc_EOFError, "EOF when reading a line");
    return nullptr;
}

// input(): the prompt goes to sys.stdout, the line comes from the console.
PyObject* hostInput(PyObject*, PyObject* args)
{
    // A forked child reads its standard input, as under python3.
    if (CPyHost::instance()->isForkChild())
        return PyObject_Call(g_stockInput, args, nullptr);
    PyObject* prompt = nullptr;
    if (!PyArg_UnpackTuple(args, "input", 0, 1, &prompt))
        return nullptr;
    flushStream("stderr");
    if (!writePrompt(prompt, "stdout"))
        return nullptr;
    flushStream("stdout");
    CPyHost::Line line;
    if (!CPyHost::instance()->requestLine(kInputBuiltin, line))
        return raiseStopped();
    if (line.eof)
        return raiseEndOfInput();
    return PyUnicode_DecodeUTF8(line.bytes.data(), Py_ssize_t(line.bytes.size()), "strict");
}

// raw_input of the interactive loop: the prompt goes to sys.stderr; a typed
// block of several lines is read one line at a time.
PyObject* hostReadLine(PyObject*, PyObject* args)
{
    PyObject* prompt = nullptr;
    if (!PyArg_UnpackTuple(args, "raw_input", 0, 1, &prompt))
        return nullptr;
    CPyHost* host = CPyHost::instance();
    // A forked child's standard input is the host's (empty): its loop ends.
    if (host->isForkChild())
        return raiseEndOfInput();
    auto& pending = host->pendingLines();
    if (pending.empty()) {
        flushStream("stdout");
        if (!writePrompt(prompt, "stderr"))
            return nullptr;
        flushStream("stderr");
        CPyHost::Line line;
        if (!host->requestLine(kInputInteractive, line))
            return raiseStopped();
        if (line.eof)
            return raiseEndOfInput();
        std::string text = line.bytes;
        if (text.empty())
            text = "\n";
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                pending.push_back(text.substr(start));
                break;
            }
            pending.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    std::string next = pending.front();
    pending.pop_front();
    return PyUnicode_DecodeUTF8(next.data(), Py_ssize_t(next.size()), "replace");
}

// _showpic.send(data): the picture's bytes go to the app, after the output
// written before them; returns once the app has shown them.
PyObject* hostSendPicture(PyObject*, PyObject* data)
{
    Py_buffer view;
    if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) != 0)
        return nullptr;
    // Only the run's own process shows pictures.
    if (CPyHost::instance()->isForkChild()) {
        PyBuffer_Release(&view);
        Py_RETURN_NONE;
    }
    flushStream("stdout");
    flushStream("stderr");
    bool sent = false;
    Py_BEGIN_ALLOW_THREADS
    sent = CPyHost::instance()->sendPicture(static_cast<const char*>(view.buf), size_t(view.len));
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&view);
    if (!sent || CPyHost::instance()->isStopped())
        return raiseStopped();
    Py_RETURN_NONE;
}

PyMethodDef g_showPicMethods[] = {
    {"send", hostSendPicture, METH_O, "Hands a picture's bytes to the app."},
    {nullptr, nullptr, 0, nullptr},
};
PyModuleDef g_showPicModule = {PyModuleDef_HEAD_INIT, "_showpic", "The app's side of the showpic module.", -1,
                               g_showPicMethods, nullptr, nullptr, nullptr, nullptr};

// The module _showpic, importable by the run.
bool installPictureModule()
{
    Ref module(PyModule_Create(&g_showPicModule));
    return module && PyModule_AddIntConstant(module.get(), "MAX_BYTES", long(kMaxPicture)) == 0
        && PyDict_SetItemString(PyImport_GetModuleDict(), "_showpic", module.get()) == 0;
}

PyMethodDef g_openDef = {"open", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(hostOpen)),
                         METH_VARARGS | METH_KEYWORDS, nullptr};
PyMethodDef g_systemDef = {"system", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(hostSystem)),
                           METH_VARARGS | METH_KEYWORDS, "Runs nothing and returns 0."};
PyMethodDef g_inputDef = {"input", hostInput, METH_VARARGS, "Reads a line typed in the console."};
PyMethodDef g_readLineDef = {"raw_input", hostReadLine, METH_VARARGS, nullptr};

PyObject* hostBeforeFork(PyObject*, PyObject*)
{
    CPyHost::instance()->beforeFork();
    Py_RETURN_NONE;
}

PyObject* hostAfterForkParent(PyObject*, PyObject*)
{
    CPyHost::instance()->afterForkParent();
    Py_RETURN_NONE;
}

PyMethodDef g_beforeForkDef = {"before_fork", hostBeforeFork, METH_NOARGS, nullptr};
PyMethodDef g_afterForkParentDef = {"after_fork_in_parent", hostAfterForkParent, METH_NOARGS, nullptr};

// sys.displayhook of the console: every expression statement calls it, also
// each pass of a loop, and the stock hook looks the builtins module up before
// it sees None. None is passed over at once; other values go to the stock hook.
PyObject* hostDisplayHook(PyObject*, PyObject* value)
{
    if (value == Py_None)
        Py_RETURN_NONE;
    PyObject* stock = PySys_GetObject("__displayhook__"); // borrowed
    if (!stock) {
        PyErr_SetString(PyExc_RuntimeError, "lost sys.__displayhook__");
        return nullptr;
    }
    return PyObject_CallOneArg(stock, value);
}

PyMethodDef g_displayHookDef = {"displayhook", hostDisplayHook, METH_O, nullptr};

bool setAttr(const char* module, const char* name, PyObject* value)
{
    Ref mod(PyImport_ImportModule(module));
    return mod && PyObject_SetAttrString(mod.get(), name, value) == 0;
}

} // namespace

// ---- life of the host ----

int CPyHost::exec()
{
    s_instance = this;
    // Every process of the run stays below a supervisor, which ends them
    // all (see HostSupervisor). The module host's interpreter is going
    // already: it is kept sound across the fork as os.fork() keeps it.
    static const HostSupervisor::ForkHooks interpreterHooks{PyOS_BeforeFork, PyOS_AfterFork_Parent,
                                                            PyOS_AfterFork_Child};
    HostSupervisor::split(kControlFd, m_startInterpreter ? nullptr : &interpreterHooks);
    m_mainThread = pthread_self();
    ::pthread_atfork(nullptr, nullptr, &CPyHost::afterForkChild);
    if (!initialise())
        return 70;
    FrameWriter ready(kReady);
    for (const std::string& folder : *m_packageFolders)
        ready.str(folder);
    if (!send(ready.bytes()))
        _exit(0); // the app is gone: nothing to finalise
    warmUp();
    if (!readRun())
        _exit(0); // the app is gone or wants no run: nothing to finalise
    std::thread(&CPyHost::controlLoop, this).detach();

    int status = 0;
    if (::chdir(m_scriptFolder.c_str()) != 0) {
        // The folder is made by the app; a missing one leaves the current folder.
    }
    if (!widenStdoutBuffer() || !installGlue() || !setSearchPath()) {
        PyErr_Print();
        status = 1;
    } else {
        startFlusher();
        status = m_mode == kInteractive ? runInteractive() : runCode();
        if (!m_forkChild) {
            Py_BEGIN_ALLOW_THREADS stopFlusher();
            Py_END_ALLOW_THREADS
            PyThreadState_Clear(m_flusherState);
            PyThreadState_Delete(m_flusherState);
            m_flusherState = nullptr;
        }
    }
    flushStream("stdout");
    flushStream("stderr");
    if (m_forkChild) {
        // A child of the run ends as python3 ends it, and the run is not
        // over: the app hears nothing of it.
        if (m_startInterpreter && Py_FinalizeEx() < 0 && status == 0)
            status = 120;
        return status;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pythonLive = false;
    }
    m_status = status;
    if (!m_startInterpreter) {
        // The interpreter that runs the host finalises it on its way out. A
        // stop that came meanwhile must not interrupt its way there.
        PyEval_SetTrace(nullptr, nullptr);
        Ref signalModule(PyImport_ImportModule("signal"));
        Ref ignore(signalModule ? PyObject_GetAttrString(signalModule.get(), "SIG_IGN") : nullptr);
        Ref ignored(ignore ? PyObject_CallMethod(signalModule.get(), "signal", "iO", SIGINT, ignore.get()) : nullptr);
        if (!ignored)
            PyErr_Clear();
        Py_AtExit(&CPyHost::reportDoneAtExit);
        return status;
    }
    if (Py_FinalizeEx() < 0 && status == 0)
        status = 120;
    send(FrameWriter(kDone).i32(status).bytes());
    return status;
}

// In a child forked by the run (libc calls this right after the fork).
// Only the forking thread lives on: the flusher and the control thread are
// gone, with the flusher's thread state (the interpreter frees it), and a
// lock one of them held stays held unless it is made anew.
void CPyHost::afterForkChild()
{
    CPyHost* host = s_instance;
    if (!host)
        return;
    host->m_forkChild = true;
    host->m_flusherState = nullptr;
    new (&host->m_sendMutex) std::mutex;
    new (&host->m_mutex) std::mutex;
    new (&host->m_cond) std::condition_variable;
    new (&host->m_inputMutex) std::mutex;
    new (&host->m_pictureMutex) std::mutex;
    new (&host->m_flushMutex) std::mutex;
    new (&host->m_flushCond) std::condition_variable;
    new (&host->m_flushGate) std::mutex;
}

void CPyHost::beforeFork()
{
    if (m_forkChild)
        return;
    // The flusher may wait for the interpreter lock while it holds the gate.
    Py_BEGIN_ALLOW_THREADS m_flushGate.lock();
    Py_END_ALLOW_THREADS
}

void CPyHost::afterForkParent()
{
    if (!m_forkChild)
        m_flushGate.unlock();
}

bool CPyHost::installForkHooks()
{
    Ref os(PyImport_ImportModule("posix"));
    Ref registerAtFork(os ? PyObject_GetAttrString(os.get(), "register_at_fork") : nullptr);
    Ref before(PyCFunction_New(&g_beforeForkDef, nullptr));
    Ref parent(PyCFunction_New(&g_afterForkParentDef, nullptr));
    Ref noArgs(PyTuple_New(0));
    Ref kwargs(before && parent ? Py_BuildValue("{s:O,s:O}", "before", before.get(), "after_in_parent", parent.get())
                                : nullptr);
    Ref done(registerAtFork && noArgs && kwargs ? PyObject_Call(registerAtFork.get(), noArgs.get(), kwargs.get())
                                                 : nullptr);
    return bool(done);
}

void CPyHost::reportDoneAtExit()
{
    if (s_instance)
        s_instance->send(FrameWriter(kDone).i32(s_instance->m_status).bytes());
}

// Called with the interpreter lock held.
void CPyHost::startFlusher()
{
    m_flusherState = PyThreadState_New(PyThreadState_GetInterpreter(PyThreadState_Get()));
    m_flusher = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_flushMutex);
        while (!m_flushCond.wait_for(lock, std::chrono::milliseconds(kFlushEveryMs), [this] { return m_flushStop; })) {
            lock.unlock();
            {
                std::lock_guard<std::mutex> gate(m_flushGate);
                PyEval_RestoreThread(m_flusherState);
                flushStream("stdout");
                PyEval_SaveThread();
            }
            lock.lock();
        }
    });
}

// Called without the interpreter lock: the flusher may be waiting for it.
void CPyHost::stopFlusher()
{
    {
        std::lock_guard<std::mutex> lock(m_flushMutex);
        m_flushStop = true;
    }
    m_flushCond.notify_all();
    if (m_flusher.joinable())
        m_flusher.join();
}

// The interpreter as python3 -E -s -P -S -B -X utf8 makes it (see
// CPyHostProcess, which starts the module host that way).
bool CPyHost::startInterpreter()
{
    PyPreConfig pre;
    PyPreConfig_InitPythonConfig(&pre);
    pre.utf8_mode = 1;
    pre.use_environment = 0;
    pre.parse_argv = 0;
    if (PyStatus_Exception(Py_PreInitialize(&pre)))
        return false;

    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.use_environment = 0;
    config.user_site_directory = 0;
    config.parse_argv = 0;
    config.install_signal_handlers = 1;
    config.buffered_stdio = 1;
    // The site module is not run: addPackageFolders does what a run needs of it.
    config.site_import = 0;
    config.safe_path = 1;
    config.write_bytecode = 0;
    // The installation the host is linked with, never one found through
    // PATH: another Python's library would load on top of this interpreter.
    PyStatus status = PyConfig_SetBytesString(&config, &config.home, PYHOST_PYTHON_HOME);
    for (wchar_t** field : {&config.program_name, &config.executable}) {
        if (!PyStatus_Exception(status))
            status = PyConfig_SetBytesString(&config, field, PYHOST_PYTHON_PROGRAM);
    }
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    return !PyStatus_Exception(status);
}

bool CPyHost::initialise()
{
    if (m_startInterpreter && !startInterpreter())
        return false;
    if (!addPackageFolders())
        return false;

    // The platform's library folders: the standard library, its extension
    // modules and the system's package folders, as the interpreter found them.
    PyObject* path = PySys_GetObject("path");
    for (Py_ssize_t i = 0; path && i < PyList_Size(path); ++i) {
        Ref bytes;
        PyObject* b = nullptr;
        if (!PyUnicode_FSConverter(PyList_GET_ITEM(path, i), &b)) {
            PyErr_Clear();
            continue;
        }
        bytes.p = b;
        std::string dir(PyBytes_AS_STRING(b), size_t(PyBytes_GET_SIZE(b)));
        if (!dir.empty() && isDirectory(dir))
            m_libraryDirs.push_back(dir);
    }
    return true;
}

// What the site module does at start and a run needs: the builtins quit,
// exit, copyright, credits, license and help, and the system's package
// folders on the search path with the folders their .pth files name. Lines of
// .pth files that run code, sitecustomize and usercustomize are not run:
// they cost more than the rest of the start and no run needs them. The
// package folders are asked of the site module unless the app gave them
// (from an earlier host): that import alone costs a quarter of the start.
bool CPyHost::addPackageFolders()
{
    if (!setSiteBuiltins())
        return false;
    if (!m_packageFolders.has_value()) {
        // With site_import off, importing the module runs nothing.
        Ref site(PyImport_ImportModule("site"));
        Ref folders(site ? PyObject_CallMethod(site.get(), "getsitepackages", nullptr) : nullptr);
        if (!folders || !PyList_Check(folders.get()))
            return false;
        m_packageFolders.emplace();
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(folders.get()); ++i) {
            PyObject* encoded = nullptr;
            if (!PyUnicode_FSConverter(PyList_GET_ITEM(folders.get(), i), &encoded))
                return false;
            Ref owned(encoded);
            m_packageFolders->emplace_back(PyBytes_AS_STRING(encoded), size_t(PyBytes_GET_SIZE(encoded)));
        }
    }
    PyObject* path = PySys_GetObject("path"); // borrowed
    if (!path || !PyList_Check(path))
        return false;
    std::vector<std::string> known;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(path); ++i) {
        PyObject* encoded = nullptr;
        if (!PyUnicode_FSConverter(PyList_GET_ITEM(path, i), &encoded))
            return false;
        Ref owned(encoded);
        known.push_back(absolutePath(std::string(PyBytes_AS_STRING(encoded), size_t(PyBytes_GET_SIZE(encoded)))));
    }
    auto add = [&](const std::string& dir) {
        if (std::find(known.begin(), known.end(), dir) != known.end())
            return true;
        known.push_back(dir);
        Ref item(PyUnicode_DecodeFSDefaultAndSize(dir.data(), Py_ssize_t(dir.size())));
        return item && PyList_Append(path, item.get()) == 0;
    };
    for (const std::string& folder : *m_packageFolders) {
        if (!isDirectory(folder))
            continue;
        const std::string dir = absolutePath(folder);
        if (!add(dir))
            return false;
        struct stat st;
        for (const std::string& line : pthFolderLines(dir)) {
            const std::string named = absolutePath(line[0] == '/' ? line : dir + '/' + line);
            if (::stat(named.c_str(), &st) == 0 && !add(named))
                return false;
        }
    }
    return true;
}

// The builtins of the site module's setquit, setcopyright and sethelper.
// The printers are made as _Printer.__init__ makes them, without the import
// of os that it does: that import alone would cost a fifth of the start.
bool CPyHost::setSiteBuiltins()
{
    Ref site(PyImport_ImportModule("_sitebuiltins"));
    Ref builtins(PyImport_ImportModule("builtins"));
    Ref printerClass(site ? PyObject_GetAttrString(site.get(), "_Printer") : nullptr);
    if (!printerClass)
        return false;
    auto printer = [&](const char* name, PyObject* data, const std::vector<std::string>& files) -> PyObject* {
        Ref made(PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyBaseObject_Type), "__new__", "O",
                                     printerClass.get()));
        Ref filenames(PyList_New(0));
        if (!made || !filenames || !data)
            return nullptr;
        for (const std::string& file : files) {
            Ref item(PyUnicode_DecodeFSDefaultAndSize(file.data(), Py_ssize_t(file.size())));
            if (!item || PyList_Append(filenames.get(), item.get()) != 0)
                return nullptr;
        }
        Ref nameText(PyUnicode_FromString(name));
        if (!nameText || PyObject_SetAttrString(made.get(), "_Printer__name", nameText.get()) != 0
            || PyObject_SetAttrString(made.get(), "_Printer__data", data) != 0
            || PyObject_SetAttrString(made.get(), "_Printer__lines", Py_None) != 0
            || PyObject_SetAttrString(made.get(), "_Printer__filenames", filenames.get()) != 0)
            return nullptr;
        return made.release();
    };
    const char* eof = "Ctrl-D (i.e. EOF)";
    Ref quit(PyObject_CallMethod(site.get(), "Quitter", "ss", "quit", eof));
    Ref exit(PyObject_CallMethod(site.get(), "Quitter", "ss", "exit", eof));
    Ref help(PyObject_CallMethod(site.get(), "_Helper", nullptr));
    Ref copyright(printer("copyright", PySys_GetObject("copyright"), {}));
    Ref creditsText(PyUnicode_FromString(
        "    Thanks to CWI, CNRI, BeOpen.com, Zope Corporation and a cast of thousands\n"
        "    for supporting Python development.  See www.python.org for more information."));
    Ref credits(printer("credits", creditsText.get(), {}));
    std::vector<std::string> licenseFiles;
    PyObject* here = PySys_GetObject("_stdlib_dir"); // borrowed
    PyObject* hereBytes = nullptr;
    if (here && here != Py_None && PyUnicode_FSConverter(here, &hereBytes)) {
        Ref owned(hereBytes);
        const std::string dir(PyBytes_AS_STRING(hereBytes), size_t(PyBytes_GET_SIZE(hereBytes)));
        for (const std::string& folder : {dir + "/..", dir, std::string(".")}) {
            for (const char* file : {"LICENSE.txt", "LICENSE"})
                licenseFiles.push_back(folder + (folder.back() == '/' ? "" : "/") + file);
        }
    }
    Ref licenseText(PyUnicode_FromString("See https://www.python.org/psf/license/"));
    Ref license(printer("license", licenseText.get(), licenseFiles));
    if (!builtins || !quit || !exit || !help || !copyright || !credits || !license)
        return false;
    const std::pair<const char*, PyObject*> names[] = {{"quit", quit.get()},           {"exit", exit.get()},
                                                       {"help", help.get()},           {"copyright", copyright.get()},
                                                       {"credits", credits.get()},     {"license", license.get()}};
    for (const auto& [name, value] : names) {
        if (PyObject_SetAttrString(builtins.get(), name, value) != 0)
            return false;
    }
    return true;
}

bool CPyHost::readRun()
{
    FrameType type;
    std::string body;
    if (!readFrame(type, body) || type != kRun)
        return false;
    FrameReader r(body);
    m_mode = r.u8();
    m_otherScripts = r.str();
    m_scriptFolder = r.str();
    m_otherFiles = r.str();
    m_code = r.str();
    if (!r.atEnd())
        m_codePath = r.str();
    if (!r.atEnd())
        m_mainFile = r.str();
    if (!r.ok() || (m_mode != kRunOnce && m_mode != kInteractive))
        return false;
    return true;
}

// While the host waits for its run, the modules a run imports before its
// code or after it (the lines of code without a file go to linecache; the
// end sets SIGINT aside) are loaded, not to keep the run waiting.
void CPyHost::warmUp()
{
    for (const char* name : {"linecache", "signal"}) {
        Ref module(PyImport_ImportModule(name));
        if (!module)
            PyErr_Clear();
    }
}

bool CPyHost::installGlue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pythonLive = true;
    }
    Ref ioModule(PyImport_ImportModule("io"));
    if (!ioModule)
        return false;
    g_ioOpen = PyObject_GetAttrString(ioModule.get(), "open");
    if (!g_ioOpen)
        return false;
    Ref builtins(PyImport_ImportModule("builtins"));
    g_stockInput = builtins ? PyObject_GetAttrString(builtins.get(), "input") : nullptr;
    if (!g_stockInput)
        return false;
    Ref open(PyCFunction_New(&g_openDef, nullptr));
    Ref system(PyCFunction_New(&g_systemDef, nullptr));
    Ref input(PyCFunction_New(&g_inputDef, nullptr));
    if (!open || !system || !input)
        return false;
    // os takes system from posix when it is imported: it need not be imported
    // for a run that does not use it.
    PyObject* os = PyDict_GetItemString(PyImport_GetModuleDict(), "os"); // borrowed
    return installForkHooks() && installPictureModule() && setAttr("builtins", "open", open.get()) && setAttr("io", "open", open.get())
        && setAttr("builtins", "input", input.get()) && setAttr("posix", "system", system.get())
        && (!os || PyObject_SetAttrString(os, "system", system.get()) == 0);
}

// Standard output stays block-buffered, with blocks larger than a pipe's
// default 4 KiB so that a flood of output costs fewer writes.
bool CPyHost::widenStdoutBuffer()
{
    PyObject* old = PySys_GetObject("stdout"); // borrowed
    if (!old || old == Py_None)
        return true;
    Ref encoding(PyObject_GetAttrString(old, "encoding"));
    Ref errors(PyObject_GetAttrString(old, "errors"));
    Ref ioModule(PyImport_ImportModule("io"));
    if (!encoding || !errors || !ioModule)
        return false;
    Ref flushed(PyObject_CallMethod(old, "flush", nullptr));
    if (!flushed)
        PyErr_Clear();
    Ref args(Py_BuildValue("(is)", 1, "w"));
    Ref kwargs(Py_BuildValue("{s:i,s:O,s:O,s:s,s:O}", "buffering", kStdoutBuffer, "encoding", encoding.get(), "errors",
                             errors.get(), "newline", "\n", "closefd", Py_False));
    Ref open(args && kwargs ? PyObject_GetAttrString(ioModule.get(), "open") : nullptr);
    Ref stream(open ? PyObject_Call(open.get(), args.get(), kwargs.get()) : nullptr);
    return stream && PySys_SetObject("stdout", stream.get()) == 0 && PySys_SetObject("__stdout__", stream.get()) == 0;
}

bool CPyHost::setSearchPath()
{
    PyObject* path = PySys_GetObject("path"); // borrowed
    if (!path || !PyList_Check(path)) {
        PyErr_SetString(PyExc_RuntimeError, "sys.path is missing");
        return false;
    }
    if (PyList_SetSlice(path, 0, PyList_GET_SIZE(path), nullptr) != 0)
        return false;
    std::vector<std::string> dirs = m_libraryDirs;
    dirs.push_back(m_otherScripts);
    dirs.push_back(m_scriptFolder);
    if (m_mode == kInteractive)
        dirs.push_back(m_otherFiles);
    for (const std::string& dir : dirs) {
        Ref item(PyUnicode_DecodeFSDefaultAndSize(dir.data(), Py_ssize_t(dir.size())));
        if (!item || PyList_Append(path, item.get()) != 0)
            return false;
    }
    return true;
}

namespace {

// The run's code starts on a stack of its own, as the stock interpreter
// starts a script or a command typed at its prompt: the frames below (the
// host's, and python3's -c text in the module host) are not seen from it
// (tracebacks, print_stack() and f_back end at the run) and do not count
// against the recursion limit. Only the interpreter's 3.11 layout is known;
// elsewhere it does nothing.
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
class OwnStack {
public:
    OwnStack()
        : m_state(PyThreadState_Get())
        , m_cframe(m_state->cframe)
        , m_below(m_cframe->current_frame)
        , m_depthBelow(m_state->recursion_limit - m_state->recursion_remaining)
    {
        m_cframe->current_frame = nullptr;
        m_state->recursion_remaining = m_state->recursion_limit;
    }
    ~OwnStack()
    {
        m_cframe->current_frame = m_below;
        // The run may have changed the limit.
        m_state->recursion_remaining = m_state->recursion_limit - m_depthBelow;
    }
    OwnStack(const OwnStack&) = delete;
    OwnStack& operator=(const OwnStack&) = delete;

private:
    PyThreadState* m_state;
    _PyCFrame* m_cframe;
    struct _PyInterpreterFrame* m_below;
    int m_depthBelow;
};
#else
struct OwnStack {};
#endif

// runcode of the interactive console: a command runs as at the stock
// interpreter's prompt, on a stack of its own; an error other than
// SystemExit is shown by the console's showtraceback, as the stock runcode
// does.
PyObject* hostRunCode(PyObject* console, PyObject* code)
{
    Ref locals(PyObject_GetAttrString(console, "locals"));
    if (!locals)
        return nullptr;
    Ref result;
    {
        OwnStack own;
        result.p = PyEval_EvalCode(code, locals.get(), locals.get());
    }
    if (result)
        Py_RETURN_NONE;
    if (PyErr_ExceptionMatches(PyExc_SystemExit))
        return nullptr;
    // showtraceback leaves out the first entry of the traceback, the stock
    // runcode's own frame: the calling frame stands in for it.
    if (PyFrameObject* caller = PyEval_GetFrame())
        PyTraceBack_Here(caller);
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    Ref t(type), v(value), trace(tb);
    if (tb && value)
        PyException_SetTraceback(value, tb);
    PyObject* handled = PyErr_GetHandledException();
    PyErr_SetHandledException(value);
    Ref shown(PyObject_CallMethod(console, "showtraceback", nullptr));
    PyErr_SetHandledException(handled);
    Py_XDECREF(handled);
    if (!shown)
        return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef g_runCodeDef = {"runcode", hostRunCode, METH_O, nullptr};

} // namespace

int CPyHost::runCode()
{
    PyObject* mainModule = PyImport_AddModule("__main__"); // borrowed
    if (!mainModule)
        return finishWithError();
    PyObject* globals = PyModule_GetDict(mainModule);
    // Code from a file runs as that file: tracebacks name it and show its
    // lines, and __file__ is set. A bare name (no folder) names code that has
    // no file of its own: tracebacks show that name with the code's lines.
    // Either names the file of __main__ and sys.argv[0], as python3 running
    // a file does: multiprocessing's spawn imports the main module from it.
    const bool isFile = !m_codePath.empty() && m_codePath.front() == '/';
    Ref fileName(m_codePath.empty()
                     ? PyUnicode_FromString("<string>")
                     : PyUnicode_DecodeFSDefaultAndSize(m_codePath.data(), Py_ssize_t(m_codePath.size())));
    if (!fileName)
        return finishWithError();
    const std::string& mainFile = isFile ? m_codePath : m_codePath.empty() ? std::string() : m_mainFile;
    if (!mainFile.empty()) {
        Ref mainName(PyUnicode_DecodeFSDefaultAndSize(mainFile.data(), Py_ssize_t(mainFile.size())));
        Ref argv(mainName ? Py_BuildValue("[O]", mainName.get()) : nullptr);
        if (!argv || PyDict_SetItemString(globals, "__file__", mainName.get()) != 0
            || PySys_SetObject("argv", argv.get()) != 0)
            return finishWithError();
    }
    if (!m_codePath.empty() && !isFile && !cacheSourceLines(m_code, fileName.get()))
        return finishWithError();
    Ref code(Py_CompileStringObject(m_code.c_str(), fileName.get(), Py_file_input, nullptr, -1));
    if (!code)
        return finishWithError();
    Ref result;
    {
        OwnStack own;
        result.p = PyEval_EvalCode(code.get(), globals, globals);
    }
    if (!result)
        return finishWithError();
    return 0;
}

int CPyHost::runInteractive()
{
    PyObject* mainModule = PyImport_AddModule("__main__");
    if (!mainModule)
        return finishWithError();
    Ref codeModule(PyImport_ImportModule("code"));
    Ref consoleClass(codeModule ? PyObject_GetAttrString(codeModule.get(), "InteractiveConsole") : nullptr);
    if (!consoleClass)
        return finishWithError();
    Ref kwargs(Py_BuildValue("{s:O}", "locals", PyModule_GetDict(mainModule)));
    Ref noArgs(PyTuple_New(0));
    Ref console(kwargs && noArgs ? PyObject_Call(consoleClass.get(), noArgs.get(), kwargs.get()) : nullptr);
    Ref readLine(PyCFunction_New(&g_readLineDef, nullptr));
    Ref displayHook(PyCFunction_New(&g_displayHookDef, nullptr));
    Ref runCode(console ? PyCFunction_New(&g_runCodeDef, console.get()) : nullptr);
    if (!console || !readLine || !displayHook || !runCode
        || PyObject_SetAttrString(console.get(), "raw_input", readLine.get()) != 0
        || PyObject_SetAttrString(console.get(), "runcode", runCode.get()) != 0
        || PySys_SetObject("displayhook", displayHook.get()) != 0)
        return finishWithError();
    std::string banner = std::string("Python ") + Py_GetVersion() + " on " + Py_GetPlatform() + "\n"
        + "Type \"help\", \"copyright\", \"credits\" or \"license\" for more information.";
    Ref result;
    {
        OwnStack own;
        result.p = PyObject_CallMethod(console.get(), "interact", "ss", banner.c_str(), "");
    }
    if (!result)
        return finishWithError();
    return 0;
}

// Reports the pending error the way the stock interpreter does and gives the
// exit status; SystemExit ends the run only, never more.
int CPyHost::finishWithError()
{
    if (isStopped()) {
        PyErr_Clear();
        return 130;
    }
    PyObject *type, *value, *tb;
    PyErr_Fetch(&type, &value, &tb);
    // Output printed before the error comes before its report.
    flushStream("stdout");
    if (!PyErr_GivenExceptionMatches(type, PyExc_SystemExit)) {
        // Code without a file has its lines in linecache, which only the
        // traceback module reads.
        if (!m_codePath.empty() && m_codePath.front() != '/') {
            PyErr_NormalizeException(&type, &value, &tb);
            if (tb && value)
                PyException_SetTraceback(value, tb);
            Ref traceback(PyImport_ImportModule("traceback"));
            Ref print(traceback ? PyObject_GetAttrString(traceback.get(), "print_exception") : nullptr);
            Ref printed(print && value ? PyObject_CallOneArg(print.get(), value) : nullptr);
            if (printed) {
                Py_XDECREF(type);
                Py_XDECREF(value);
                Py_XDECREF(tb);
                flushStream("stderr");
                return 1;
            }
            PyErr_Clear();
        }
        PyErr_Restore(type, value, tb);
        PyErr_Print();
        return 1;
    }
    PyErr_NormalizeException(&type, &value, &tb);
    Ref t(type), v(value), trace(tb);
    Ref code(value ? PyObject_GetAttrString(value, "code") : nullptr);
    PyErr_Clear();
    if (!code || code.get() == Py_None)
        return 0;
    if (PyLong_Check(code.get())) {
        const long status = PyLong_AsLong(code.get());
        PyErr_Clear();
        return int(status & 0xff);
    }
    PyObject* err = PySys_GetObject("stderr");
    if (err && err != Py_None) {
        if (PyFile_WriteObject(code.get(), err, Py_PRINT_RAW) == 0)
            PyFile_WriteString("\n", err);
        PyErr_Clear();
    }
    return 1;
}

// ---- control socket ----

bool CPyHost::send(const std::string& frame)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    return writeAll(kControlFd, frame.data(), frame.size());
}

bool CPyHost::readFrame(FrameType& type, std::string& body)
{
    char buf[65536];
    while (!m_in.next(type, body)) {
        if (m_in.bad())
            return false;
        const ssize_t n = ::read(kControlFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        m_in.append(buf, size_t(n));
    }
    return true;
}

void CPyHost::controlLoop()
{
    FrameType type;
    std::string body;
    while (readFrame(type, body)) {
        if (type == kLine) {
            FrameReader r(body);
            Line line;
            line.eof = r.u8() != 0;
            line.bytes = r.rest();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(std::move(line));
            m_cond.notify_all();
        } else if (type == kPictureShown) {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_picturesShown;
            m_cond.notify_all();
        } else if (type == kStop) {
            break;
        }
    }
    // Stopped, or the app is gone: unwind, and end for sure a little later.
    onStop();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    _exit(137);
}

void CPyHost::onStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_cond.notify_all();
    if (m_pythonLive) {
        Py_AddPendingCall(stopPending, nullptr);
        // Interrupts a blocking call of the main thread (sleep, wait).
        pthread_kill(m_mainThread, SIGINT);
    }
}

bool CPyHost::isPythonLive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pythonLive;
}

bool CPyHost::isStopped()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

bool CPyHost::sendPicture(const char* data, size_t size)
{
    std::lock_guard<std::mutex> one(m_pictureMutex);
    FrameWriter frame(kPicture);
    frame.u32(uint32_t(std::min<size_t>(size, UINT32_MAX)));
    if (size <= kMaxPicture)
        frame.raw(std::string_view(data, size));
    if (!send(frame.bytes()))
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_stopped || m_picturesShown > 0; });
    if (m_stopped)
        return false;
    --m_picturesShown;
    return true;
}

bool CPyHost::requestLine(InputKind kind, Line& line)
{
    bool stopped = false;
    Py_BEGIN_ALLOW_THREADS
    {
        std::lock_guard<std::mutex> one(m_inputMutex);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.clear();
        }
        if (send(FrameWriter(kInput).u8(kind).bytes())) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait(lock, [this] { return m_stopped || !m_lines.empty(); });
            stopped = m_stopped;
            if (!stopped) {
                line = std::move(m_lines.front());
                m_lines.pop_front();
            }
        } else {
            stopped = true;
        }
    }
    Py_END_ALLOW_THREADS
    return !stopped;
}
