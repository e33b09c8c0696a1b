#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

namespace platform {
class ViewController;
}

// The mail composer: a plain-text mail with the app's footer, the picture and
// files attached, handed to the desktop's mail program. The user sends it
// there.
class CUseOpForSendMail {
public:
    // Largest file that is attached.
    static constexpr qint64 kMaxAttachmentBytes = 15 * 1024 * 1024;

    // The body travels as plain text whatever isHTML says.
    static void showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                const QStringList& bcc, const QString& body, const QStringList& files, bool isHTML,
                                platform::ViewController* controller, const QImage& image);
    static void showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                const QStringList& bcc, const QString& body, const QStringList& files, bool isHTML,
                                platform::ViewController* controller);
    static void showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                const QStringList& bcc, const QString& body, bool isHTML,
                                platform::ViewController* controller);
    static void showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                const QStringList& bcc, const QString& body, bool isHTML,
                                platform::ViewController* controller, const QImage& image);

    // The author's contact address (a build setting).
    static QString authorMailAddress();
    // The footer every mail ends with.
    static QString getSelfAppAdStr();
    // The body as sent: the text, then the footer.
    static QString mailBody(const QString& body);
    // The files that go along: existing plain files under the size limit.
    static QStringList attachableFiles(const QStringList& files);
    // The toast of a result code: 0 cancelled, 1 saved, 2 sent, 3 failed.
    static void showMailSendResult(int result);
};
