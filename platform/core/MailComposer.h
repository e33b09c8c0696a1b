#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <memory>

namespace platform {

// What the mail and message composers hand to the desktop: a program
// started with its own arguments (never through a shell) and links opened
// by the desktop's handler. The real one is used unless a test installs
// another.
class ComposeDesktop {
public:
    virtual ~ComposeDesktop() = default;
    // The program's full path; empty when it is not installed.
    virtual QString findProgram(const QString& name);
    // Starts the program and tells `ended` once whether it did its work:
    // true when it ends well or still runs after kStillRunningMs (a mail
    // program that stays in front; it runs on after the app), false when it
    // cannot start or ends with an error (no mail program set up; xdg-email
    // may take seconds to find that out on a busy machine).
    virtual void run(const QString& program, const QStringList& arguments, std::function<void(bool ok)> ended);
    virtual bool openUrl(const QUrl& url);
    // Tells `answer` once whether a program is set up for mailto links, as
    // xdg-mime knows it: false only when it names none (an opener would
    // hand the link to a web browser or fail). True when xdg-mime is
    // missing, fails, or has not answered within kMailHandlerQueryMs.
    virtual void findMailHandler(std::function<void(bool present)> answer);
    static constexpr int kStillRunningMs = 20000;
    static constexpr int kMailHandlerQueryMs = 10000;

    static ComposeDesktop* current();
    // Null restores the real desktop.
    static void install(std::unique_ptr<ComposeDesktop> desktop);
};

// Records what was asked (tests). Programs listed in `installed` are found.
class RecordingComposeDesktop : public ComposeDesktop {
public:
    struct Started {
        QString program;
        QStringList arguments;
    };
    QString findProgram(const QString& name) override;
    // Answers at once: startAnswer and an exitCode of 0 make it a success.
    void run(const QString& program, const QStringList& arguments, std::function<void(bool ok)> ended) override;
    bool openUrl(const QUrl& url) override;
    void findMailHandler(std::function<void(bool present)> answer) override;

    QStringList installed;
    QList<Started> started;
    QList<QUrl> opened;
    bool startAnswer = true;
    int exitCode = 0;
    bool openAnswer = true;
    bool mailHandler = true;
};

// A plain-text mail handed to the desktop's mail program, which the user
// then sends.
struct MailMessage {
    QString subject;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    QString body;
    QStringList attachments; // file paths
};

class MailComposer {
public:
    enum class Outcome { Opened, NoHandler, BadRecipient };
    // Through xdg-email when installed (each part its own argument), else a
    // mailto link; NoHandler without either when the desktop has no program
    // for mailto links. Recipients must be plain addresses. `done` hears the
    // outcome once: at once for a bad address, else once the desktop has
    // answered.
    static void compose(const MailMessage& message, std::function<void(Outcome)> done);
    // Whether an address can be handed over: name@host, no spaces, no
    // leading dash, none of the characters a link or a command treats apart.
    static bool isPlainAddress(const QString& address);
    static QStringList xdgEmailArguments(const MailMessage& message);
    // The link when xdg-email is missing (no attachments).
    static QUrl mailtoUrl(const MailMessage& message);
};

class MessageComposer {
public:
    // An sms: link with the recipients and the body, opened by the desktop;
    // false when nothing handles it.
    static bool compose(const QStringList& recipients, const QString& body);
    static QUrl smsUrl(const QStringList& recipients, const QString& body);
};

} // namespace platform
