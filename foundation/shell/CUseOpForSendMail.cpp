/*
 * Builds a plain-text mail, hands it to the desktop's mail program and tells the user what came of
 * it. The shorter showMailCompose overloads fill in an empty file list or a null picture and end
 * in the first one, which puts the footer under the body, gathers the attachments and calls
 * platform::MailComposer. The outcome comes back through a callback that picks a toast, a HUD text
 * or an alert. Nothing is kept between calls except the picture file in the temporary folder.
 */
#include "foundation/shell/CUseOpForSendMail.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "foundation/ui/CNotify.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "platform/core/Bundle.h"
#include "platform/core/MailComposer.h"
#include "platform/core/PlatformPaths.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

QString mailText(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

// The picture as a PNG file the mail program can read later; the last one
// is replaced by the next.
QString savedMailPicture(const QImage& image)
{
    const QString dir = platform::PlatformPaths::tmp() + QStringLiteral("/mail");
    // mkpath also succeeds when the folder is already there, so an empty path is returned only
    // when it cannot be made.
    if (!QDir().mkpath(dir))
        return {};
    const QString path = dir + QStringLiteral("/image.png");
    // A failed write gives an empty string too; the caller then leaves the picture out and the
    // mail still opens.
    return image.save(path, "PNG") ? path : QString();
}

// Without a mail program the user writes by hand: the alert names the
// address to write to.
void showNoMailProgram(const QStringList& addresses)
{
    // The addresses, joined with ", ", take the place of %@ in the translated text. With no
    // address that text would name nobody, so another one is used.
    const QString message = addresses.isEmpty()
                                ? mailText(QStringLiteral("cannotSendMail"))
                                : mailText(QStringLiteral("cannotSendMailWriteTo"))
                                      .replace(QLatin1String("%@"), addresses.join(QStringLiteral(", ")));
    CNotify::notifyWithOk(message, nullptr);
}

} // namespace

QString CUseOpForSendMail::authorMailAddress()
{
    return platform::Bundle::infoValue(QStringLiteral("TarnvelSupportEmail")).toString();
}

QString CUseOpForSendMail::getSelfAppAdStr()
{
    const std::unique_ptr<CSelfSettingData> self = CSelfSettingData::createSelfSettingData();
    // The two leading newlines set the footer apart from the text above it, and mailBody counts on
    // there being exactly two. Giving arg() all three values at once keeps a "%1" inside the name
    // or link from being replaced in turn.
    return QStringLiteral("\n\n%1: %2 %3").arg(mailText(QStringLiteral("myBestLove")), self->getName(),
                                                self->getUrlStr());
}

QString CUseOpForSendMail::mailBody(const QString& body)
{
    // An empty body would leave the mail starting with blank lines, so mid(2) cuts the two
    // newlines. The body "Hi" becomes "Hi", an empty line, then the footer.
    return body.isEmpty() ? getSelfAppAdStr().mid(2) : body + getSelfAppAdStr();
}

QStringList CUseOpForSendMail::attachableFiles(const QStringList& files)
{
    QStringList out;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // The limit holds for each file, not for the sum, and a file of exactly 15728640 bytes is
        // left out. Folders and missing paths drop out without a message.
        if (info.isFile() && info.size() < kMaxAttachmentBytes)
            out << info.absoluteFilePath();
    }
    return out;
}

void CUseOpForSendMail::showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                        const QStringList& bcc, const QString& body, const QStringList& files, bool,
                                        platform::ViewController*, const QImage& image)
{
    platform::MailMessage message;
    message.subject = subject;
    message.to = recipients;
    message.cc = cc;
    message.bcc = bcc;
    message.body = mailBody(body);
    if (!image.isNull()) {
        // The picture goes ahead of the files and does not pass through attachableFiles, so the
        // size limit is not applied to it.
        const QString picture = savedMailPicture(image);
        if (!picture.isEmpty())
            message.attachments << picture;
    }
    message.attachments << attachableFiles(files);
    // The callback holds its own copy of the addresses, so it does not depend on the local
    // message, which ends with this function.
    const QStringList addresses = message.to;
    platform::MailComposer::compose(message, [addresses](platform::MailComposer::Outcome outcome) {
        switch (outcome) {
        case platform::MailComposer::Outcome::Opened:
            CNotifyController::notify(mailText(QStringLiteral("mailOpened")));
            break;
        case platform::MailComposer::Outcome::NoHandler:
            showNoMailProgram(addresses);
            break;
        case platform::MailComposer::Outcome::BadRecipient:
            CMBProgressHUD::showHudAutoHideWithText(mailText(QStringLiteral("mailBadAddress")));
            break;
        }
    });
}

void CUseOpForSendMail::showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                        const QStringList& bcc, const QString& body, const QStringList& files,
                                        bool isHTML, platform::ViewController* controller)
{
    showMailCompose(subject, recipients, cc, bcc, body, files, isHTML, controller, QImage());
}

void CUseOpForSendMail::showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                        const QStringList& bcc, const QString& body, bool isHTML,
                                        platform::ViewController* controller)
{
    showMailCompose(subject, recipients, cc, bcc, body, {}, isHTML, controller, QImage());
}

void CUseOpForSendMail::showMailCompose(const QString& subject, const QStringList& recipients, const QStringList& cc,
                                        const QStringList& bcc, const QString& body, bool isHTML,
                                        platform::ViewController* controller, const QImage& image)
{
    showMailCompose(subject, recipients, cc, bcc, body, {}, isHTML, controller, image);
}

void CUseOpForSendMail::showMailSendResult(int result)
{
    static const char* const keys[] = {"mailCanCel", "mailSaved", "mailSendSuccess", "mailSendFail"};
    // The code is the index into keys, so 2 shows "mailSendSuccess"; the bound must follow the
    // number of keys. Other codes show nothing.
    if (result >= 0 && result < 4)
        CNotifyController::notify(mailText(QString::fromLatin1(keys[result])));
}
