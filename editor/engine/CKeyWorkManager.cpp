/*
 * Supplies the word lists used for code colouring and for key input, each taken from a settings
 * file or from built-in defaults when the file gives no words. The two colour lists are loaded on
 * first use and cached under one mutex, and a counter goes up whenever a cached list is loaded,
 * changed or cleared. A caller can compare generation() with the value it saw earlier to learn
 * that its own derived data is stale. Separately, the names an interpreter reports are asked for
 * once and used to filter the object words on offer.
 */
#include "editor/engine/CKeyWorkManager.h"

#include "foundation/engine/CPropertyFile.h"

#include <QMutex>
#include <atomic>
#include <mutex>
#include <optional>

namespace {

const QString kColorFile = QStringLiteral("editKeyWordColorFile.plist");
const QString kObjectFile = QStringLiteral("editKeyWordObjectFile.plist");
const QString kEditFile = QStringLiteral("editKeyWordFile.plist");

QMutex g_mutex;
std::optional<QStringList> g_colorWords;
std::optional<QStringList> g_objectWords;
// Raised under g_mutex but atomic, so generation() can read it without taking the lock.
std::atomic<quint64> g_generation{1};

// The file's array of strings; empty when missing, unreadable or empty.
QStringList readList(const QString& name)
{
    const QVariant v = CPropertyFile::readSettingsFromFile(name, QMetaType::QVariantList);
    QStringList words;
    if (!v.isValid())
        return words;
    // Entries that are not strings are skipped, so an array holding only numbers comes back empty
    // and the callers fall back to their defaults.
    for (const QVariant& w : v.toList())
        if (w.typeId() == QMetaType::QString)
            words.append(w.toString());
    return words;
}

QStringList cached(std::optional<QStringList>& slot, const QString& file, const QStringList& defaults)
{
    // Held through the file read, so two threads asking at once load the file only once. The list
    // is returned by value, and that copy is made before the lock is released.
    QMutexLocker lock(&g_mutex);
    if (!slot) {
        QStringList words = readList(file);
        slot = words.isEmpty() ? defaults : words;
        ++g_generation;
    }
    return *slot;
}

void change(std::optional<QStringList>& slot, const QStringList& words, const QStringList& defaults)
{
    QMutexLocker lock(&g_mutex);
    // Replaces only the list in memory and writes no file. An empty list means the defaults, so a
    // filled slot doesn't stand for "no words".
    slot = words.isEmpty() ? defaults : words;
    ++g_generation;
}

void clear(std::optional<QStringList>& slot)
{
    QMutexLocker lock(&g_mutex);
    // An empty slot means "not loaded", so the next getter reads the file again and drops whatever
    // change() had set.
    slot.reset();
    ++g_generation;
}

} // namespace

const QStringList& CKeyWorkManager::defaultColorKeyWords()
{
    static const QStringList words{
        "class", "self", "def", "return", "import", "print", "for", "in", "while", "if",
        "elif", "else", "and", "or", "not", "from", "break", "continue", "try", "except",
        "finally", "is", "pass", "global", "del", "assert", "with", "raise", "lambda", "as",
        "async", "await", "yield", "nonlocal", "False", "None", "True"};
    return words;
}

const QStringList& CKeyWorkManager::defaultColorObjectKeyWords()
{
    // Also the set offeredObjectWords filters against: a name added here is offered only if the
    // interpreter reports it, once names are known, unless it starts with two underscores.
    static const QStringList words{
        "exec", "help", "type", "input", "__init__", "__del__", "__future__", "__main__",
        "_dummy_thread", "_thread", "abc", "aifc", "argparse", "array", "ast", "asynchat",
        "asyncore", "atexit", "audioop", "base64", "bdb", "binascii", "binhex", "bisect",
        "builtins", "bz2", "calendar", "cgi", "cgitb", "chunk", "cmath", "cmd", "code",
        "codecs", "codeop", "collections", "colorsys", "compileall", "concurrent",
        "configparser", "contextlib", "copy", "copyreg", "cProfile", "crypt", "csv", "ctypes",
        "curses", "datetime", "dbm", "decimal", "difflib", "dis", "distutils", "doctest",
        "dummy_threading", "email", "encodings", "errno", "faulthandler", "fcntl", "filecmp",
        "fileinput", "fnmatch", "formatter", "fpectl", "fractions", "ftplib", "functools", "gc",
        "getopt", "getpass", "gettext", "glob", "grp", "gzip", "hashlib", "heapq", "hmac",
        "html", "http", "imaplib", "imghdr", "imp", "importlib", "inspect", "io", "ipaddress",
        "itertools", "json", "keyword", "list", "lib2to3", "linecache", "locale", "logging",
        "lzma", "macpath", "mailbox", "mailcap", "marshal", "math", "mimetypes", "mmap",
        "modulefinder", "msilib", "msvcrt", "multiprocessing", "netrc", "nis", "nntplib",
        "numbers", "operator", "optparse", "os", "ossaudiodev", "parser", "pdb", "pickle",
        "pickletools", "pipes", "pkgutil", "platform", "plistlib", "poplib", "posix", "pprint",
        "profile", "pstats", "pty", "pwd", "py_compile", "pyclbr", "pydoc", "queue", "quopri",
        "range", "random", "re", "readline", "reprlib", "resource", "rlcompleter", "runpy",
        "sched", "select", "shelve", "shlex", "shutil", "signal", "site", "smtpd", "smtplib",
        "sndhdr", "socket", "socketserver", "spwd", "sqlite3", "ssl", "stat", "string",
        "stringprep", "struct", "subprocess", "sunau", "symbol", "symtable", "sys", "sysconfig",
        "syslog", "tabnanny", "tarfile", "telnetlib", "tempfile", "termios", "test", "textwrap",
        "threading", "time", "timeit", "tkinter", "token", "tokenize", "trace", "traceback",
        "tty", "turtle", "types", "unicodedata", "unittest", "urllib", "uu", "uuid", "venv",
        "warnings", "wave", "weakref", "webbrowser", "winreg", "winsound", "wsgiref", "xdrlib",
        "xml", "xmlrpc", "zipfile", "zipimport", "zlib", "numpy"};
    return words;
}

const QStringList& CKeyWorkManager::defaultEditKeyWords()
{
    static const QStringList words{
        ":", ".", "=", "(", ")", ",", "\"", "#", "+", "-", "*", "/", "%", "_", "[", "]", "{", "}",
        "<", ">", "!", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "'''", "'", ";", "\\"};
    return words;
}

QStringList CKeyWorkManager::getEditKeyWords()
{
    // Not cached, unlike the colour lists: every call reads the file, and the generation counter
    // says nothing about this list.
    const QStringList words = readList(kEditFile);
    return words.isEmpty() ? defaultEditKeyWords() : words;
}

QStringList CKeyWorkManager::getColorKeyWords()
{
    return cached(g_colorWords, kColorFile, defaultColorKeyWords());
}

void CKeyWorkManager::changeColorKeyWords(const QStringList& words)
{
    change(g_colorWords, words, defaultColorKeyWords());
}

void CKeyWorkManager::clearColorKeyWords()
{
    clear(g_colorWords);
}

QStringList CKeyWorkManager::getColorObjectKeyWords()
{
    return cached(g_objectWords, kObjectFile, defaultColorObjectKeyWords());
}

void CKeyWorkManager::changeColorObjectKeyWords(const QStringList& words)
{
    change(g_objectWords, words, defaultColorObjectKeyWords());
}

void CKeyWorkManager::clearColorObjectKeyWords()
{
    clear(g_objectWords);
}

quint64 CKeyWorkManager::generation()
{
    return g_generation.load();
}

namespace {
std::mutex g_namesMutex;
CKeyWorkManager::NamesLister g_namesLister;
// The outer optional tells whether the lister was asked, the inner one whether it had an answer. A
// missing answer is kept too and not asked for again.
std::optional<std::optional<QSet<QString>>> g_names; // asked (and what came back)
} // namespace

void CKeyWorkManager::setInterpreterNamesLister(NamesLister lister)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    g_namesLister = std::move(lister);
    // Drops the old lister's answer, so the next interpreterNames() call asks the new one.
    g_names.reset();
}

std::optional<QSet<QString>> CKeyWorkManager::interpreterNames()
{
    // Held while the lister runs: a second asker waits for the same answer.
    std::lock_guard<std::mutex> lock(g_namesMutex);
    // The lister runs under a mutex that is not recursive, so it must not call interpreterNames()
    // or setInterpreterNamesLister() itself. emplace fills the outer optional even when the result
    // is nullopt; assigning a bare nullopt would leave it marked as not asked.
    if (!g_names)
        g_names.emplace(g_namesLister ? g_namesLister() : std::nullopt);
    return *g_names;
}

QStringList CKeyWorkManager::offeredObjectWords(const QStringList& objectWords)
{
    const std::optional<QSet<QString>> names = interpreterNames();
    // Without a known set of names nothing can be ruled out, so the list passes unfiltered.
    if (!names)
        return objectWords;
    // Both iterators come from the same list because the function returns a reference to one
    // static object; returning by value would pair iterators of two different lists.
    static const QSet<QString> builtIn(defaultColorObjectKeyWords().cbegin(), defaultColorObjectKeyWords().cend());
    QStringList out;
    out.reserve(objectWords.size());
    for (const QString& word : objectWords)
        if (!builtIn.contains(word) || word.startsWith(QLatin1String("__")) || names->contains(word))
            out << word;
    return out;
}
