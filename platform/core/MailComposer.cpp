#include "platform/core/MailComposer.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

namespace {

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

bool ComposeDesktop::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool ComposeDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

ComposeDesktop* ComposeDesktop::current()
{
    std::unique_ptr<ComposeDesktop>& d = installedComposeDesktop();
    if (!d)
        d = std::make_unique<ComposeDesktop>();
    return d.get();
}

void ComposeDesktop::install(std::unique_ptr<ComposeDesktop> desktop)
{
    installedComposeDesktop() = std::move(desktop);
}

QString RecordingComposeDesktop::findProgram(const QString& name)
{
    return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}

bool RecordingComposeDesktop::startDetached(const QString& program, const QStringList& arguments)
{
    started.append({program, arguments});
    return startAnswer;
}

bool RecordingComposeDesktop::openUrl(const QUrl& url)
{
    opened.append(url);
    return openAnswer;
}

bool MailComposer::isPlainAddress(const QString& address)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s\\-@<>\"',;:?&=%/\\\\()\\[\\]][^\\s@<>\"',;:?&=%/\\\\()\\[\\]]*@[A-Za-z0-9.\\-]+$"));
    return plain.match(address).hasMatch();
}

QStringList MailComposer::xdgEmailArguments(const MailMessage& m)
{
    QStringList args{QStringLiteral("--utf8")};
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
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

MailComposer::Outcome MailComposer::compose(const MailMessage& message)
{
    for (const QStringList* list : {&message.to, &message.cc, &message.bcc})
        for (const QString& a : *list)
            if (!isPlainAddress(a))
                return Outcome::BadRecipient;
    ComposeDesktop* desktop = ComposeDesktop::current();
    const QString xdgEmail = desktop->findProgram(QStringLiteral("xdg-email"));
    if (!xdgEmail.isEmpty())
        return desktop->startDetached(xdgEmail, xdgEmailArguments(message)) ? Outcome::Opened : Outcome::NoHandler;
    return desktop->openUrl(mailtoUrl(message)) ? Outcome::Opened : Outcome::NoHandler;
}

QUrl MessageComposer::smsUrl(const QStringList& recipients, const QString& body)
{
    QByteArray link = QByteArrayLiteral("sms:");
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
