// FTP sessions: the input is what a client sends on the control connection
// of the server (with a login, a served folder and a link out of it). The
// session ends when the client does, and nothing outside the served folder
// changes, whatever the commands name.
#include "fuzz/FuzzSupport.h"
#include "transfer/engine/CFtpUseServer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QPasswordDigestor>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

CFtpUseServer* g_server = nullptr;
QString g_box;

// Every entry below the folder with its size, links not followed.
QStringList tree(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << path + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

// The stored login in the salted form with one round: a session is what is
// fuzzed, and the rounds of a real hash make every PASS take seconds in a
// sanitised build.
QString oneRoundHash(const QString& password)
{
    const auto base64 = [](const QByteArray& b) {
        return QString::fromLatin1(b.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    };
    const QByteArray salt("fuzz-login-salt!");
    const QByteArray digest = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 1, 32);
    return QStringLiteral("$pbkdf2-sha256$1$") + base64(salt) + QLatin1Char('$') + base64(digest);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::isolateNetwork();
    fuzzsupport::start();
    g_box = fuzzsupport::freshFolder(QStringLiteral("box"));
    QDir().mkpath(g_box + QStringLiteral("/served"));
    CFtpUseServer::Options options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.user = QStringLiteral("u");
    options.passwordHash = oneRoundHash(QStringLiteral("p"));
    // A failed login is told at once: a wait would only slow the fuzzing.
    options.failedLoginWait = [](QObject*, std::function<void()> answer) { answer(); };
    g_server = new CFtpUseServer(0, g_box + QStringLiteral("/served"), nullptr, options);
    if (!g_server->isListening())
        fuzzsupport::fail("the server does not listen");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The served folder as the seeds expect it; the folder beside it holds
    // what no session may touch.
    const QString served = g_box + QStringLiteral("/served");
    const QString outside = fuzzsupport::freshFolder(QStringLiteral("box/outside"));
    QDir(served).removeRecursively();
    QDir().mkpath(served + QStringLiteral("/sub"));
    if (!fuzzsupport::writeFile(served + QStringLiteral("/a.txt"), "12345")
        || !fuzzsupport::writeFile(served + QStringLiteral("/sub/b.txt"), "b")
        || !fuzzsupport::writeFile(outside + QStringLiteral("/keep.txt"), "keep")
        || ::symlink("../outside", QFile::encodeName(served + QStringLiteral("/out")).constData()) != 0)
        fuzzsupport::fail("the served folder could not be made");
    const QStringList before = tree(outside);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!fuzzsupport::exchange(g_server->listeningPort(), bytes))
        fuzzsupport::fail("the session did not end after the client did");

    if (tree(outside) != before)
        fuzzsupport::fail("a session changed a file outside the served folder");
    const QStringList beside = QDir(g_box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != QStringList{QStringLiteral("outside"), QStringLiteral("served")})
        fuzzsupport::fail("a session made an entry beside the served folder");
    return 0;
}
