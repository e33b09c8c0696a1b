#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <frameobject.h>

#include "console/pyhost/CPyHost.h"

#include <cerrno>
#include <chrono>
#include <csignal>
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

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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

// input(): the prompt goes to sys.stdout, the line comes from the console.
PyObject* hostInput(PyObject*, PyObject* args)
{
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
    if (line.eof) {
        PyErr_SetNone(PyExc_EOFError);
        return nullptr;
    }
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
    auto& pending = host->pendingLines();
    if (pending.empty()) {
        flushStream("stdout");
        if (!writePrompt(prompt, "stderr"))
            return nullptr;
        flushStream("stderr");
        CPyHost::Line line;
        if (!host->requestLine(kInputInteractive, line))
            return raiseStopped();
        if (line.eof) {
            PyErr_SetNone(PyExc_EOFError);
            return nullptr;
        }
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

PyMethodDef g_openDef = {"open", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(hostOpen)),
                         METH_VARARGS | METH_KEYWORDS, nullptr};
PyMethodDef g_systemDef = {"system", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(hostSystem)),
                           METH_VARARGS | METH_KEYWORDS, "Runs nothing and returns 0."};
PyMethodDef g_inputDef = {"input", hostInput, METH_VARARGS, "Reads a line typed in the console."};
PyMethodDef g_readLineDef = {"raw_input", hostReadLine, METH_VARARGS, nullptr};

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
    m_mainThread = pthread_self();
    if (!initialise())
        return 70;
    if (!send(FrameWriter(kReady).bytes()) || !readRun())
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
        Py_BEGIN_ALLOW_THREADS stopFlusher();
        Py_END_ALLOW_THREADS
    }
    flushStream("stdout");
    flushStream("stderr");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pythonLive = false;
    }
    if (Py_FinalizeEx() < 0 && status == 0)
        status = 120;
    send(FrameWriter(kDone).i32(status).bytes());
    return status;
}

void CPyHost::startFlusher()
{
    m_flusher = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_flushMutex);
        while (!m_flushCond.wait_for(lock, std::chrono::milliseconds(kFlushEveryMs), [this] { return m_flushStop; })) {
            lock.unlock();
            const PyGILState_STATE gil = PyGILState_Ensure();
            flushStream("stdout");
            PyGILState_Release(gil);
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

bool CPyHost::initialise()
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
    config.site_import = 1;
    config.safe_path = 1;
    config.write_bytecode = 0;
    PyStatus status = PyConfig_SetBytesString(&config, &config.program_name, "python3");
    if (!PyStatus_Exception(status))
        status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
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
    if (!r.ok() || (m_mode != kRunOnce && m_mode != kInteractive))
        return false;
    return true;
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
    Ref open(PyCFunction_New(&g_openDef, nullptr));
    Ref system(PyCFunction_New(&g_systemDef, nullptr));
    Ref input(PyCFunction_New(&g_inputDef, nullptr));
    if (!open || !system || !input)
        return false;
    return setAttr("builtins", "open", open.get()) && setAttr("io", "open", open.get())
        && setAttr("builtins", "input", input.get()) && setAttr("os", "system", system.get())
        && setAttr("posix", "system", system.get());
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

int CPyHost::runCode()
{
    // The site module was imported during initialisation; importing it
    // again adds nothing to the path.
    Ref site(PyImport_ImportModule("site"));
    if (!site)
        PyErr_Clear();
    PyObject* mainModule = PyImport_AddModule("__main__"); // borrowed
    if (!mainModule)
        return finishWithError();
    PyObject* globals = PyModule_GetDict(mainModule);
    Ref code(Py_CompileString(m_code.c_str(), "<string>", Py_file_input));
    if (!code)
        return finishWithError();
    Ref result(PyEval_EvalCode(code.get(), globals, globals));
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
    if (!console || !readLine || PyObject_SetAttrString(console.get(), "raw_input", readLine.get()) != 0)
        return finishWithError();
    std::string banner = std::string("Python ") + Py_GetVersion() + " on " + Py_GetPlatform() + "\n"
        + "Type \"help\", \"copyright\", \"credits\" or \"license\" for more information.";
    Ref result(PyObject_CallMethod(console.get(), "interact", "ss", banner.c_str(), ""));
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

bool CPyHost::isStopped()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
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
