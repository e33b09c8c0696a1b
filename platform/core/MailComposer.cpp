/*
 * Hands a mail or text message to the desktop, by starting a helper program or opening a link. A
 * mail's addresses are checked first, then the desktop is asked for a mail handler, and only then
 * is xdg-email run or a mailto link opened. The steps are chained by callbacks, so an outcome may
 * arrive after the composing call has returned. All desktop access goes through one installed
 * ComposeDesktop, which the recording variant can replace.
 */
#include "platform/core/MailComposer.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace platform {

namespace {

// A function-local static is made on first use, so it does not depend on the order in which
// globals are set up.
std::unique_ptr<ComposeDesktop>& installedComposeDesktop()
{
    static std::unique_ptr<ComposeDesktop> desktop;
    return desktop;
}

// Every byte but the unreserved ones is percent-encoded.
QByteArray mailPart(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

QString ComposeDesktop::findProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

namespace {

// How a started program ended for startOnce.
enum class Ended { Finished, NotStarted, StillRunning };

// Starts the program with no parent (a mail program that xdg-email keeps in
// front outlives the app instead of being killed with it) and tells `ended`
// once: with the exit code when it ends, when it cannot start, or when it
// still runs after patienceMs (then killed when `killLate`, else left to
// run). Its standard output is kept for `ended` when `keepOutput`.
void startOnce(const QString& program, const QStringList& arguments, int patienceMs, bool killLate, bool keepOutput,
               std::function<void(Ended, int code, const QByteArray& output)> ended)
{
    auto* process = new QProcess;
    if (!keepOutput)
        process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Each connection below holds its own copy of `once`, so the flag is shared between them;
    // whichever event comes first answers and the others find it set.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, ended = std::move(ended)](Ended how, int code, const QByteArray& output) {
        if (*answered)
            return;
        *answered = true;
        if (ended)
            ended(how, code, output);
    };
    QObject::connect(process, &QProcess::finished, process, [process, once](int code, QProcess::ExitStatus status) {
        // A crash has no meaningful exit code and is told as -1, so callers that test for 0 see a
        // failure.
        once(Ended::Finished, status == QProcess::NormalExit ? code : -1, process->readAllStandardOutput());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, once](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to finished(), which follows them. A program
        // that failed to start never emits finished(), so this branch must answer and delete the
        // process itself.
        if (error != QProcess::FailedToStart)
            return;
        once(Ended::NotStarted, -1, {});
        process->deleteLater();
    });
    // The process is the timer's context: once it is deleted, the timeout is dropped. At the
    // timeout the object is not deleted here, since finished() still comes when the program ends
    // or is killed, and deletes it then.
    QTimer::singleShot(patienceMs, process, [process, once, killLate] {
        once(Ended::StillRunning, 0, {});
        if (killLate)
            process->kill();
    });
    // Started last, so that a failure to start already finds its handler connected.
    process->start(program, arguments);
}

} // namespace

void ComposeDesktop::run(const QString& program, const QStringList& arguments, std::function<void(bool ok)> ended)
{
    startOnce(program, arguments, kStillRunningMs, false, false,
              [ended = std::move(ended)](Ended how, int code, const QByteArray&) {
                  // Exit code 0 gives true, code 3 or a crash false, and a program still running
                  // at the timeout true.
                  if (ended)
                      ended(how == Ended::StillRunning || (how == Ended::Finished && code == 0));
              });
}

bool ComposeDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void ComposeDesktop::findMailHandler(std::function<void(bool present)> answer)
{
    const QString xdgMime = findProgram(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        // Without xdg-mime the answer comes before this method returns, so callers must be ready
        // for both an immediate and a later answer.
        answer(true);
        return;
    }
    // Only a run that ends well and names nothing says there is none.
    startOnce(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")},
              kMailHandlerQueryMs, true, true,
              [answer = std::move(answer)](Ended how, int code, const QByteArray& output) {
                  // Output of just a newline with exit code 0 gives false; the same output with
                  // code 1 gives true, as the query itself failed.
                  answer(how != Ended::Finished || code != 0 || !output.trimmed().isEmpty());
              });
}

ComposeDesktop* ComposeDesktop::current()
{
    // A reference to the holder, so the desktop made here is kept for later calls. After
    // install(nullptr) the next call makes a new real one.
    std::unique_ptr<ComposeDesktop>& d = installedComposeDesktop();
    if (!d)
        d = std::make_unique<ComposeDesktop>();
    return d.get();
}

void ComposeDesktop::install(std::unique_ptr<ComposeDesktop> desktop)
{
    // The previous desktop is destroyed here, so a pointer taken from current() must not be used
    // across an install.
    installedComposeDesktop() = std::move(desktop);
}

QString RecordingComposeDesktop::findProgram(const QString& name)
{
    return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}

void RecordingComposeDesktop::run(const QString& program, const QStringList& arguments,
                                  std::function<void(bool ok)> ended)
{
    // Recorded whatever the answer will be, so a refused start shows up in the list too.
    started.append({program, arguments});
    if (ended)
        ended(startAnswer && exitCode == 0);
}

bool RecordingComposeDesktop::openUrl(const QUrl& url)
{
    opened.append(url);
    return openAnswer;
}

void RecordingComposeDesktop::findMailHandler(std::function<void(bool present)> answer)
{
    answer(mailHandler);
}

bool MailComposer::isPlainAddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s\\-@<>\"',;:?&=%/\\\\()\\[\\]][^\\s@<>\"',;:?&=%/\\\\()\\[\\]]*@[A-Za-z0-9.\\-]+$"));
    return plain.match(address).hasMatch();
}

QStringList MailComposer::xdgEmailArguments(const MailMessage& m)
{
    QStringList args{QStringLiteral("--utf8")};
    // One option per address, with option and value as separate arguments, so spaces and quotes in
    // a value need no escaping.
    for (const QString& a : m.cc)
        args << QStringLiteral("--cc") << a;
    for (const QString& a : m.bcc)
        args << QStringLiteral("--bcc") << a;
    if (!m.subject.isEmpty())
        args << QStringLiteral("--subject") << m.subject;
    if (!m.body.isEmpty())
        args << QStringLiteral("--body") << m.body;
    for (const QString& file : m.attachments)
        args << QStringLiteral("--attach") << file;
    // The addresses last, after the end of the options.
    args << m.to;
    return args;
}

QUrl MailComposer::mailtoUrl(const MailMessage& m)
{
    QByteArray link = QByteArrayLiteral("mailto:");
    QStringList to = m.to;
    // The commas between recipients stay literal because they separate addresses; anything special
    // inside an address is encoded, except its "@".
    for (int i = 0; i < to.size(); ++i)
        link += (i ? QByteArrayLiteral(",") : QByteArray()) + QUrl::toPercentEncoding(to[i], "@");
    QList<QByteArray> fields;
    if (!m.cc.isEmpty())
        fields << QByteArrayLiteral("cc=") + mailPart(m.cc.join(QLatin1Char(',')));
    if (!m.bcc.isEmpty())
        fields << QByteArrayLiteral("bcc=") + mailPart(m.bcc.join(QLatin1Char(',')));
    if (!m.subject.isEmpty())
        fields << QByteArrayLiteral("subject=") + mailPart(m.subject);
    if (!m.body.isEmpty())
        fields << QByteArrayLiteral("body=") + mailPart(m.body);
    if (!fields.isEmpty())
        link += '?' + fields.join('&');
    // Parsed as already encoded, so the percent signs are not encoded again.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void MailComposer::compose(const MailMessage& message, std::function<void(Outcome)> done)
{
    auto tell = [&done](Outcome outcome) {
        if (done)
            done(outcome);
    };
    // One bad address in any of the lists refuses the whole mail before the desktop is asked.
    // Empty lists pass, so a mail without recipients can still be opened.
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& a : *list)
            if (!isPlainAddress(a))
                return tell(Outcome::BadRecipient);
    // Message and callback are captured by value, because the answer may come after compose() has
    // returned and its references are gone.
    ComposeDesktop::current()->findMailHandler([message, done](bool present) {
        auto tell = [&done](Outcome outcome) {
            if (done)
                done(outcome);
        };
        if (!present)
            return tell(Outcome::NoHandler);
        // The desktop may have changed while it was asked.
        ComposeDesktop* desktop = ComposeDesktop::current();
        const QString xdgEmail = desktop->findProgram(QStringLiteral("xdg-email"));
        if (!xdgEmail.isEmpty()) {
            // With xdg-email found, its result is final: a failed run is told as NoHandler and the
            // link is not tried.
            desktop->run(xdgEmail, xdgEmailArguments(message), [done](bool ok) {
                if (done)
                    done(ok ? Outcome::Opened : Outcome::NoHandler);
            });
            return;
        }
        tell(desktop->openUrl(mailtoUrl(message)) ? Outcome::Opened : Outcome::NoHandler);
    });
}

QUrl MessageComposer::smsUrl(const QStringList& recipients, const QString& body)
{
    QByteArray link = QByteArrayLiteral("sms:");
    // The "+" of an international number stays literal: "+123" and "+456" give "sms:+123,+456".
    for (int i = 0; i < recipients.size(); ++i)
        link += (i ? QByteArrayLiteral(",") : QByteArray()) + QUrl::toPercentEncoding(recipients[i], "+");
    if (!body.isEmpty())
        link += QByteArrayLiteral("?body=") + mailPart(body);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

bool MessageComposer::compose(const QStringList& recipients, const QString& body)
{
    return ComposeDesktop::current()->openUrl(smsUrl(recipients, body));
}

} // namespace platform
