// The interpreter host through its protocol: output, input, the search
// path, the console adaptations, exit statuses, stops and isolation.
#include "HostDriver.h"
#include "RunTree.h"

#include "platform/core/Descriptors.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <gtest/gtest.h>

using namespace pyhost;

namespace {

class PyHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Folder names that no generated Python source could hold.
        m_folders.otherScripts = m_dir.filePath(QStringLiteral("other's \\ scripts"));
        m_folders.scripts = m_dir.filePath(QStringLiteral("my \"code\" '''x'''"));
        m_folders.otherFiles = m_dir.filePath(QStringLiteral("other\\files"));
        for (const QString& d : {m_folders.otherScripts, m_folders.scripts, m_folders.otherFiles})
            ASSERT_TRUE(QDir().mkpath(d));
    }

    // Runs code to its end, answering input requests with `replies`.
    HostDriver& runToEnd(const QByteArray& code, RunMode mode = kRunOnce, const QList<QByteArray>& replies = {},
                         const QString& codePath = QString(), const QString& mainFile = QString())
    {
        m_driver = std::make_unique<HostDriver>();
        EXPECT_TRUE(m_driver->ok());
        m_driver->setReplies(replies);
        m_driver->run(mode, code, m_folders, codePath, mainFile);
        EXPECT_TRUE(m_driver->finish()) << m_driver->output.constData();
        return *m_driver;
    }

    QTemporaryDir m_dir;
    HostFolders m_folders;
    std::unique_ptr<HostDriver> m_driver;
};

// The platform's library folders as the stock interpreter finds them.
QStringList platformLibraryDirs()
{
    const auto r = testsupport::python(QStringLiteral(
        "import sys, os\nfor p in sys.path:\n    if p and os.path.isdir(p): print(p)"));
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(PyHostTest, OutputExitStatusesAndErrors)
{
    struct Case {
        const char* code;
        const char* output; // expected output, or a fragment when `contains`
        bool contains;
        int status;
    };
    const Case cases[] = {
        {"print('hello')", "hello\n", false, 0},
        {"import sys\nsys.stdout.write('a')\nsys.stderr.write('b\\n')\nsys.exit(3)", "b\na", false, 3},
        {"import sys; sys.exit('bye')", "bye\n", false, 1},
        {"exit()", "", false, 0},
        {"print('x')\n1/0", "x\nTraceback (most recent call last):", true, 1},
        {"def f(:\n", "SyntaxError", true, 1},
        {"import threading\nt = threading.Thread(target=lambda: print('from thread'))\nt.start(); t.join()",
         "from thread\n", false, 0},
        {"import os; os.write(1, b'raw\\n')", "raw\n", false, 0},
        // A run meets a plain interpreter: no arguments, none of the host's
        // modules or folders, the settings the host starts it with.
        {"import sys, os\nprint(sys.argv, [m for m in sys.modules if 'tarnvel' in m],\n"
         "      [p for p in sys.path if os.path.isdir(p or '.') if any(n.startswith('tarnvel') for n in os.listdir(p or '.'))])\n"
         "f = sys.flags\nprint(f.no_site, f.ignore_environment, f.no_user_site, f.safe_path, f.dont_write_bytecode, f.utf8_mode)",
         "[''] [] []\n1 1 1 True 1 1\n", false, 0},
        // The run's frames are the whole stack.
        {"import sys, traceback\ndef f(): return sys._getframe().f_back.f_back, len(traceback.extract_stack())\nprint(*f())",
         "None 2\n", false, 0},
    };
    for (const Case& c : cases) {
        HostDriver& d = runToEnd(c.code);
        EXPECT_TRUE(d.done) << c.code;
        EXPECT_EQ(d.status, c.status) << c.code;
        if (c.contains)
            EXPECT_TRUE(d.output.contains(c.output)) << c.code << "\n" << d.output.constData();
        else
            EXPECT_EQ(d.output, QByteArray(c.output)) << c.code << "\n" << d.output.constData();
    }
}

// Programs that start processes of their own end as under python3: the
// same output and exit status, each run from a file as python3 runs it.
TEST_F(PyHostTest, ProcessesOfARunEndAsUnderPython3)
{
    const struct {
        const char* name;
        const char* code;
    } programs[] = {
        {"fork, the child falls off the end",
         "import os\npid = os.fork()\nif pid == 0:\n    print('child')\nelse:\n"
         "    print('parent: child status', os.waitpid(pid, 0)[1])\n"},
        {"fork, the child exits with a status and the parent goes on",
         "import os, sys\nprint('before', flush=True)\npid = os.fork()\nif pid == 0:\n    print('child')\n"
         "    sys.exit(3)\nprint('parent:', os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))\n"},
        {"fork, the child's input() meets the end of input",
         "import os\npid = os.fork()\nif pid == 0:\n    try:\n        input()\n    except EOFError as e:\n"
         "        print('child:', e)\n    os._exit(0)\nprint('parent:', os.waitpid(pid, 0)[1])\n"},
        {"fork, the child forks again",
         "import os\ndef child(body):\n    pid = os.fork()\n    if pid == 0:\n        body()\n        raise SystemExit(5)\n"
         "    return os.waitpid(pid, 0)[1] >> 8\n"
         "print('outer', child(lambda: print('inner', child(lambda: print('innermost')), flush=True)))\n"},
        {"multiprocessing with fork",
         "import multiprocessing as mp\ndef f(q, x):\n    print('in child', x, flush=True)\n    q.put(x * x)\n"
         "if __name__ == '__main__':\n    ctx = mp.get_context('fork')\n    q = ctx.Queue()\n"
         "    p = ctx.Process(target=f, args=(q, 7))\n    p.start()\n    print('result', q.get())\n    p.join()\n"
         "    print('exit', p.exitcode)\n    with ctx.Pool(2) as pool:\n        print(pool.map(abs, [-1, -2, -3]))\n"},
        {"multiprocessing with forkserver",
         "import multiprocessing as mp\ndef f(x):\n    print('in child', x, flush=True)\n"
         "if __name__ == '__main__':\n    ctx = mp.get_context('forkserver')\n"
         "    p = ctx.Process(target=f, args=(3,))\n    p.start()\n    p.join()\n    print('exit', p.exitcode)\n"
         "    with ctx.Pool(2) as pool:\n        print(pool.map(abs, [-4, -5]))\n"},
        {"multiprocessing with spawn",
         "import multiprocessing as mp, sys\ndef f(x):\n    print('in child', x, sys.argv == [__file__], flush=True)\n"
         "if __name__ == '__main__':\n    ctx = mp.get_context('spawn')\n"
         "    p = ctx.Process(target=f, args=(3,))\n    p.start()\n    p.join()\n    print('exit', p.exitcode)\n"
         "    with ctx.Pool(2) as pool:\n        print(pool.map(abs, [-4, -5]))\n"},
        {"subprocess",
         "import subprocess, sys\nprint('a', flush=True)\nsubprocess.run(['echo', 'b'])\n"
         "print(subprocess.run([sys.executable, '-c', 'print(6 * 7)'], capture_output=True, text=True).stdout, end='')\n"
         "print(subprocess.call(['sh', '-c', 'exit 4']))\n"},
    };
    // python3 as the host runs its interpreter: output buffered.
    const QByteArray unbuffered = qgetenv("PYTHONUNBUFFERED");
    qunsetenv("PYTHONUNBUFFERED");
    for (const auto& p : programs) {
        const QString file = m_folders.scripts + QStringLiteral("/prog.py");
        testsupport::writeFile(file, p.code);
        const auto stock = testsupport::run(QStringLiteral("/usr/bin/python3"), {file});
        ASSERT_TRUE(stock.err.isEmpty()) << p.name << stock.err.constData();
        HostDriver& d = runToEnd(p.code, kRunOnce, {}, file);
        EXPECT_EQ(d.output, stock.out) << p.name;
        EXPECT_EQ(d.status, stock.exitCode) << p.name;
        // Code named without a folder (a scratch tab) runs from the file it
        // is given as from its own.
        HostDriver& named = runToEnd(p.code, kRunOnce, {}, QStringLiteral("Scratch"), file);
        EXPECT_EQ(named.output, stock.out) << p.name << " (named)";
        EXPECT_EQ(named.status, stock.exitCode) << p.name << " (named)";
    }
    if (!unbuffered.isNull())
        qputenv("PYTHONUNBUFFERED", unbuffered);
}

// A picture reaches the app after the output written before it, in any
// buffer form; past the limit only its length goes. Once answered, the run
// goes on.
TEST_F(PyHostTest, PicturesFollowTheirOutputAndTheRunGoesOnWhenAnswered)
{
    HostDriver& d = runToEnd("import _showpic, sys\n"
                             "print('a')\n"
                             "_showpic.send(b'xyz')\n"
                             "sys.stderr.write('b\\n')\n"
                             "_showpic.send(bytearray(b'uv'))\n"
                             "_showpic.send(memoryview(b'--w--')[2:3])\n"
                             "_showpic.send(bytes(_showpic.MAX_BYTES + 1))\n"
                             "print('c')\n");
    EXPECT_EQ(d.status, 0) << d.output.constData();
    EXPECT_EQ(d.output, QByteArray("a\nb\nc\n"));
    ASSERT_EQ(d.pictures.size(), 4u);
    const HostDriver::Picture expected[] = {
        {2, 3, "xyz"},
        {4, 2, "uv"},
        {4, 1, "w"},
        {4, kMaxPicture + 1, {}},
    };
    for (size_t i = 0; i < d.pictures.size(); ++i) {
        EXPECT_EQ(d.pictures[i].at, expected[i].at) << i;
        EXPECT_EQ(d.pictures[i].declared, expected[i].declared) << i;
        EXPECT_EQ(d.pictures[i].bytes, expected[i].bytes) << i;
    }
}

TEST_F(PyHostTest, SearchPathPerConsoleTypeWithoutSourceFromPaths)
{
    const QStringList lib = platformLibraryDirs();
    ASSERT_FALSE(lib.isEmpty());
    const QByteArray show = "import sys\nfor p in sys.path: print(p)\n";

    // The first host asks the site module for the package folders; the next
    // ones are given them by the app and never import it.
    CPyHostProcess::forgetPackageFolders();
    const QStringList expectedOnce = lib + QStringList{m_folders.otherScripts, m_folders.scripts};
    for (const char* site : {"True", "False"}) {
        HostDriver& once = runToEnd(show + "print('site' in sys.modules)\n");
        EXPECT_EQ(QString::fromUtf8(once.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                  expectedOnce + QStringList{QString::fromLatin1(site)});
    }

    HostDriver& interactive = runToEnd("", kInteractive, {show + "\n", "exit()"});
    const QString text = QString::fromUtf8(interactive.output);
    const QString expected = (lib + QStringList{m_folders.otherScripts, m_folders.scripts, m_folders.otherFiles})
                                 .join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(expected)) << text.toStdString();

    // Modules of the extra and the user's folders import.
    testsupport::writeFile(m_folders.otherScripts + QStringLiteral("/extra_mod.py"), "VALUE = 'extra'\n");
    testsupport::writeFile(m_folders.scripts + QStringLiteral("/user_mod.py"), "VALUE = 'user'\n");
    EXPECT_EQ(runToEnd("import extra_mod, user_mod; print(extra_mod.VALUE, user_mod.VALUE)").output,
              QByteArray("extra user\n"));
}

TEST_F(PyHostTest, RelativeOpenFindsTheScriptFolder)
{
    testsupport::writeFile(m_folders.scripts + QStringLiteral("/data.txt"), "in scripts");
    const QByteArray code = QByteArray(
        "import os, sys, pathlib\n"
        "print(os.getcwd() == sys.path[-1])\n"
        "os.chdir('/')\n"
        "print(open('data.txt').read())\n"
        "print(open(pathlib.PurePath('data.txt')).read())\n"
        "for name in ('./data.txt', '_data.txt', 'missing.txt'):\n"
        "    try:\n"
        "        open(name)\n"
        "    except FileNotFoundError as e:\n"
        "        print('missing', e.filename)\n");
    HostDriver& d = runToEnd(code);
    EXPECT_EQ(d.output, QByteArray("True\nin scripts\nin scripts\nmissing ./data.txt\nmissing _data.txt\n"
                                   "missing missing.txt\n"))
        << d.output.constData();
    EXPECT_EQ(d.status, 0);
}

TEST_F(PyHostTest, OsSystemRunsNothing)
{
    const QString marker = m_dir.filePath(QStringLiteral("marker"));
    HostDriver& d = runToEnd("import os\nprint(os.system('touch " + marker.toUtf8() + "'))\n");
    EXPECT_EQ(d.output, QByteArray("0\n"));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(PyHostTest, InputAsksTheConsole)
{
    HostDriver& d = runToEnd("n = input('name? ')\nprint('hi', n)\nprint(repr(input()))", kRunOnce,
                             {"Ann", "\xc3\xa9t\xc3\xa9"});
    EXPECT_EQ(d.output, QByteArray("name? hi Ann\n'\xc3\xa9t\xc3\xa9'\n"));
    EXPECT_EQ(d.inputKinds, (std::vector<int>{kInputBuiltin, kInputBuiltin}));

    // End of input raises, as in a terminal, with the stock message.
    HostDriver& eof = runToEnd("try:\n    input()\nexcept EOFError as e:\n    print(repr(e))");
    EXPECT_EQ(eof.output, QByteArray("EOFError('EOF when reading a line')\n"));
}

TEST_F(PyHostTest, CodeOfAFileRunsAsThatFile)
{
    // A file in a subfolder of the script folder, which is the working folder.
    const QString folder = m_folders.scripts + QStringLiteral("/sub \u7a0b\u5e8f");
    const QString file = folder + QStringLiteral("/prog \u7a0b\u5e8f.py");
    ASSERT_TRUE(QDir().mkpath(folder));
    testsupport::writeFile(folder + QStringLiteral("/data.txt"), "beside the file");
    const QByteArray code = "import os, sys\n"
                            "print(__file__, sys.argv)\n"
                            "print(open(os.path.join(os.path.dirname(__file__), 'data.txt')).read())\n"
                            "\n"
                            "def f(x):\n"
                            "    return 1 / x\n"
                            "f(0)\n";
    testsupport::writeFile(file, code);
    // Line numbers, source lines and markers as python3 gives them for the file.
    const auto stock = testsupport::run(QStringLiteral("/usr/bin/python3"), {file});
    ASSERT_TRUE(stock.err.contains("ZeroDivisionError")) << stock.err.constData();
    HostDriver& d = runToEnd(code, kRunOnce, {}, file);
    EXPECT_EQ(d.output, stock.out + stock.err);
    EXPECT_EQ(d.status, 1);

    // Code named without a folder (a tab with no file of the user's) runs
    // under that name: the traceback names it and shows its lines, and it
    // has no __file__.
    for (const QString& name : {QStringLiteral("Scratch"), QStringLiteral("\u8349\u7a3f")}) {
        HostDriver& named = runToEnd("print('__file__' in globals())\n\ndef f(x):\n    return 1 / x\nf(0)\n",
                                     kRunOnce, {}, name);
        const QByteArray at = "  File \"" + name.toUtf8() + "\", line ";
        EXPECT_TRUE(named.output.startsWith("False\nTraceback (most recent call last):\n" + at
                                            + "5, in <module>\n    f(0)\n" + at + "4, in f\n    return 1 / x\n"))
            << named.output.constData();
        EXPECT_FALSE(named.output.contains("copyScript")) << named.output.constData();
    }

    // Code without a file (an empty path, or none) keeps its old name.
    for (const QString& none : {QString(), QStringLiteral("")}) {
        HostDriver& snippet = runToEnd("print('__file__' in globals())\n1 / 0", kRunOnce, {}, none);
        EXPECT_TRUE(snippet.output.startsWith("False\nTraceback (most recent call last):\n"
                                              "  File \"<string>\", line 2, in <module>\n"))
            << snippet.output.constData();
    }
}

// Another Python first on PATH (as pyenv, conda or a virtual environment put
// it), and variables naming it, change nothing: the host runs on the
// installation it is linked with, its library and its packages.
TEST_F(PyHostTest, TheLinkedInstallationWhateverPathSays)
{
    const QByteArray show = "import sys, os, numpy\n"
                            "print(sys.prefix)\nprint(os.__file__)\nprint(os.path.realpath(sys.executable))\n"
                            "print(numpy.__file__)\n";
    const auto stock = testsupport::python(QString::fromUtf8(show + "print('python%d.%d' % sys.version_info[:2])"));
    ASSERT_EQ(stock.exitCode, 0) << stock.err.constData();
    QList<QByteArray> lines = stock.out.split('\n');
    lines.removeLast();
    const QString version = QString::fromUtf8(lines.takeLast());
    const QByteArray expected = lines.join('\n') + '\n';

    const QString other = m_dir.filePath(QStringLiteral("other python"));
    const QString lib = other + QStringLiteral("/lib/") + version;
    for (const QString& dir : {other + QStringLiteral("/bin"), lib + QStringLiteral("/lib-dynload"),
                               lib + QStringLiteral("/site-packages/numpy")})
        ASSERT_TRUE(QDir().mkpath(dir));
    testsupport::writeFile(other + QStringLiteral("/bin/python3"), "#!/bin/sh\nexit 1\n");
    QFile(other + QStringLiteral("/bin/python3")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    testsupport::writeFile(lib + QStringLiteral("/os.py"), "raise SystemExit('the other os')\n");
    testsupport::writeFile(lib + QStringLiteral("/site-packages/numpy/__init__.py"),
                           "raise ImportError('the other numpy')\n");

    const QByteArray names[] = {"PATH", "PYTHONHOME", "PYTHONPATH"};
    QList<QByteArray> saved;
    for (const QByteArray& name : names)
        saved << qgetenv(name.constData());
    qputenv("PATH", QFile::encodeName(other) + "/bin:" + saved[0]);
    qputenv("PYTHONHOME", QFile::encodeName(other));
    qputenv("PYTHONPATH", QFile::encodeName(lib));
    // The host asks the site module for the package folders itself.
    CPyHostProcess::forgetPackageFolders();
    HostDriver& d = runToEnd(show);
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i].constData());
        else
            qputenv(names[i].constData(), saved[i]);
    }
    CPyHostProcess::forgetPackageFolders();
    EXPECT_EQ(d.output, expected);
    EXPECT_EQ(d.status, 0);
}

TEST_F(PyHostTest, InteractiveSession)
{
    HostDriver& d = runToEnd("", kInteractive,
                             {"def f(x):\n", "    return x * 2\n", "\n", "f(21)\n", "a = 1\nb = 2\nprint(a + b)\n",
                              "exit()\n"});
    const QString text = QString::fromUtf8(d.output);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Python 3."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Type \"help\", \"copyright\", \"credits\" or \"license\" for more information.\n>>> ")));
    EXPECT_TRUE(text.contains(QStringLiteral(">>> ... ... >>> 42\n>>> ")));
    // A pasted block is read line by line.
    EXPECT_TRUE(text.contains(QStringLiteral("42\n>>> 3\n>>> "))) << text.toStdString();
    EXPECT_EQ(d.status, 0);
    for (int kind : d.inputKinds)
        EXPECT_EQ(kind, kInputInteractive);
}

TEST_F(PyHostTest, NumpyInEveryHost)
{
    for (int i = 0; i < 2; ++i) {
        HostDriver& d = runToEnd("import numpy\nprint(int(numpy.arange(5).sum()))");
        EXPECT_EQ(d.output, QByteArray("10\n"));
    }
}

TEST_F(PyHostTest, ExtensionModulesLoadIntoTheHost)
{
    // Modules built as shared objects beside the library find the
    // interpreter's functions in the host.
    HostDriver& d = runToEnd(
        "import ctypes, sqlite3, ssl, decimal, hashlib, zlib, json, pyexpat, _ctypes\n"
        "print(sqlite3.connect(':memory:').execute('select 6*7').fetchone()[0],\n"
        "      decimal.Decimal('1.1') + 1, hashlib.sha256(b'a').hexdigest()[:8],\n"
        "      len(zlib.compress(b'x' * 100)) < 100, ctypes.sizeof(ctypes.c_int))");
    EXPECT_EQ(d.output, QByteArray("42 2.1 ca978112 True 4\n"));
    EXPECT_EQ(d.status, 0);
}

TEST_F(PyHostTest, InheritsNoDescriptorAndNoEnvironment)
{
    qputenv("TARNVEL_TEST_SECRET", "s3cret");
    HostDriver& d = runToEnd(
        "import os\n"
        "extra = []\n"
        "for fd in range(4, 1024):\n"
        "    try:\n"
        "        os.fstat(fd); extra.append(fd)\n"
        "    except OSError: pass\n"
        "print(extra)\n"
        "print(sorted(k for k in os.environ if not k.startswith('OPENBLAS_')))\n");
    qunsetenv("TARNVEL_TEST_SECRET");
    const QList<QByteArray> lines = d.output.split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("[]"));
    for (const char* name : {"'TARNVEL_TEST_SECRET'", "'PYTHONPATH'", "'QT_QPA_PLATFORM'"})
        EXPECT_FALSE(lines[1].contains(name)) << lines[1].constData();
    EXPECT_TRUE(lines[1].contains("'LANG'"));
}

// The app raises its own descriptor limit for its servers; a run sees the
// one the user started it with, as python3 started so does.
TEST_F(PyHostTest, RunSeesTheDescriptorLimitTheAppStartedWith)
{
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_GT(before.rlim_max, rlim_t(300));
    rlimit user = before;
    user.rlim_cur = 300;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &user), 0);
    const QByteArray code = "import resource; print(resource.getrlimit(resource.RLIMIT_NOFILE))";
    QProcess python3;
    python3.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(code)});
    ASSERT_TRUE(python3.waitForFinished(testsupport::kHangGuardMs));
    const QByteArray expected = python3.readAllStandardOutput();
    platform::Descriptors::raiseLimit();
    ASSERT_EQ(platform::Descriptors::limit(), int(std::min<rlim_t>(before.rlim_max, INT_MAX / 2)));
    HostDriver& d = runToEnd(code);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_TRUE(expected.startsWith("(300, ")) << expected.constData();
    EXPECT_EQ(d.output, expected);
}

// A stopped host unwinds through every frame and ends by itself (the bridge
// kills one that takes longer than its grace; here nobody does).
TEST_F(PyHostTest, StopUnwindsLoopsHandlersSleepsAndThreads)
{
    struct Case {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"empty loop", "while True: pass"},
        {"loop catching everything",
         "while True:\n    try:\n        while True: pass\n    except:\n        pass\n    finally:\n        pass"},
        {"ten-second sleep", "import time\ntime.sleep(10)"},
        {"thread in a loop",
         "import threading\ndef spin():\n    while True:\n        try:\n            pass\n        except BaseException:\n            pass\n"
         "threading.Thread(target=spin).start()\nwhile True: pass"},
        {"waiting for input", "try:\n    input()\nexcept BaseException:\n    while True: pass"},
    };
    for (const Case& c : cases) {
        HostDriver d;
        ASSERT_TRUE(d.ok());
        d.run(kRunOnce, QByteArray("print('go', flush=True)\n") + c.code, m_folders);
        ASSERT_TRUE(d.serve([&] { return d.output.contains("go\n"); })) << c.name;
        d.host().send(FrameWriter(kStop).bytes());
        // The deadline only guards against a hang.
        EXPECT_TRUE(d.host().waitForExit(testsupport::kHangGuardMs)) << c.name;
        // It ended by itself (not killed by a signal).
        EXPECT_GE(d.host().exitStatus(), 0) << c.name;
        d.host().kill();
    }
}

// The host ends with every process of its run, however the run ends, also
// processes that left its session or ignore SIGTERM: to the app the end of
// the host is the end of the run's every process. A run that kills its
// supervisor still ends whole where hosts start in namespaces of their own;
// a plain start (where the system allows none) is tried too.
TEST_F(PyHostTest, EveryProcessOfTheRunEndsWithTheHost)
{
    enum class End { Stop, AppGone, RunEnds };
    const struct {
        const char* name;
        End end;
        bool killsSupervisor;
        bool isolated;
    } cases[] = {
        {"stopped", End::Stop, false, true},
        {"app gone", End::AppGone, false, true},
        {"run ends by itself", End::RunEnds, false, true},
        {"kills its supervisor, stopped", End::Stop, true, true},
        {"kills its supervisor, app gone", End::AppGone, true, true},
        {"kills its supervisor, run ends by itself", End::RunEnds, true, true},
        {"plain start, stopped", End::Stop, false, false},
        {"plain start, app gone", End::AppGone, false, false},
        {"plain start, run ends by itself", End::RunEnds, false, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir notes;
        ASSERT_TRUE(notes.isValid());
        CPyHostProcess::failIsolatedStarts(c.isolated ? 0 : 1);
        HostDriver d;
        ASSERT_TRUE(d.ok());
        ASSERT_EQ(d.host().isIsolated(), c.isolated) << c.name;
        d.run(kRunOnce, runtree::script(notes.path(), c.end == End::RunEnds, c.killsSupervisor), m_folders);
        ASSERT_TRUE(d.serve([&] { return d.output.contains("tree\n"); })) << c.name << d.output.constData();
        if (c.end == End::Stop) {
            d.host().send(FrameWriter(kStop).bytes());
            d.host().hangUp();
        } else if (c.end == End::AppGone) {
            ::shutdown(d.host().controlFd(), SHUT_RDWR);
        }
        EXPECT_TRUE(d.host().waitForExit(testsupport::kHangGuardMs)) << c.name;
        // Every process was there, and none is left.
        EXPECT_GE(runtree::noted(notes.path()), 5) << c.name;
        EXPECT_TRUE(runtree::alive(notes.path()).isEmpty())
            << c.name << ": " << runtree::alive(notes.path()).join(QStringLiteral(", ")).toStdString();
        runtree::killAlive(notes.path());
    }
}

// An isolated start that fails starts the host plainly; the next start
// tries again and is isolated.
TEST_F(PyHostTest, EachStartTriesIsolationAgain)
{
    CPyHostProcess::failIsolatedStarts(1);
    for (const bool isolated : {false, true}) {
        HostDriver& d = runToEnd("print('ran')");
        EXPECT_EQ(d.host().isIsolated(), isolated);
        EXPECT_EQ(d.output, QByteArray("ran\n"));
    }
}

// A run cannot leave its view of the processes: unmounting its /proc fails
// (its mounts are locked), or shows no process outside the run.
TEST_F(PyHostTest, ARunSeesOnlyItsOwnProcessesAfterUnmountingProc)
{
    HostDriver& d = runToEnd(
        "import ctypes, os\n"
        "libc = ctypes.CDLL(None, use_errno=True)\n"
        "print('unmounted', libc.umount2(b'/proc', 2) == 0)\n"
        "mine = os.readlink('/proc/self/ns/pid')\n"
        "seen = [p for p in os.listdir('/proc') if p.isdigit()]\n"
        "others = []\n"
        "for p in seen:\n"
        "    try:\n"
        "        if os.readlink('/proc/%s/ns/pid' % p) != mine: others.append(p)\n"
        "    except FileNotFoundError: pass\n"
        "print('seen', len(seen), 'others', others)\n");
    ASSERT_TRUE(d.host().isIsolated());
    EXPECT_TRUE(d.output.contains("unmounted False\n")) << d.output.constData();
    EXPECT_TRUE(d.output.contains(" others []\n")) << d.output.constData();
}

// The run's code has the whole recursion limit, as in python3, whatever
// the host's own frames below it: a script, and a command typed at the
// prompt (whose errors still show their traceback from the command on).
TEST_F(PyHostTest, RecursionLimitIsPython3s)
{
    const QByteArray probe = "def f(n):\n    try:\n        return f(n + 1)\n    except RecursionError:\n        return n\n";
    const QRegularExpression depth(QStringLiteral("depth (\\d+)"));
    auto depthIn = [&](const QByteArray& out) { return depth.match(QString::fromUtf8(out)).captured(1).toInt(); };
    for (const char* limit : {"", "import sys\nsys.setrecursionlimit(120)\n"}) {
        const QByteArray code = QByteArray(limit) + probe + "\nprint('depth', f(1))\n";
        const int python3 = depthIn(testsupport::python(QString::fromUtf8(code)).out);
        ASSERT_GT(python3, 100) << limit;
        EXPECT_EQ(depthIn(runToEnd(code).output), python3) << limit;

        // At the prompt: the same lines typed one by one.
        QList<QByteArray> lines;
        for (const QByteArray& line : code.split('\n'))
            lines.append(line + '\n');
        const int prompt3 = depthIn(testsupport::run(QStringLiteral("/usr/bin/python3"), {"-i", "-q"}, code + "\n").out);
        EXPECT_EQ(prompt3, python3) << limit;
        EXPECT_EQ(depthIn(runToEnd("", kInteractive, lines).output), prompt3) << limit;
    }
    const HostDriver& d = runToEnd("", kInteractive, {"def g():\n", "    1 / 0\n", "\n", "g()\n"});
    EXPECT_TRUE(d.output.contains("Traceback (most recent call last):\n"
                                  "  File \"<console>\", line 1, in <module>\n"
                                  "  File \"<console>\", line 2, in g\n"
                                  "ZeroDivisionError: division by zero\n>>> "))
        << d.output.constData();
}

// A quit hangs up every host; a spare that was hung up takes no later run.
TEST_F(PyHostTest, AHungUpSpareTakesNoRun)
{
    CPyHostProcess::prepareSpare();
    ASSERT_TRUE(testsupport::waitFor([] { return CPyHostProcess::sparePid() != 0; }));
    const pid_t spare = CPyHostProcess::sparePid();
    CPyHostProcess::hangUpAll();
    const std::unique_ptr<CPyHostProcess> host = CPyHostProcess::take();
    ASSERT_TRUE(host);
    EXPECT_NE(host->pid(), spare);
}

TEST_F(PyHostTest, SpareEndsWhenTheAppGoes)
{
    auto host = CPyHostProcess::spawn();
    ASSERT_TRUE(host);
    ::shutdown(host->controlFd(), SHUT_RDWR);
    EXPECT_TRUE(host->waitForExit(testsupport::kHangGuardMs));
}

} // namespace
