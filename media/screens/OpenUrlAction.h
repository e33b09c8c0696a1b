#pragma once
#include <QString>
#include <QUrl>

#include <memory>

namespace platform {
class ViewController;
}

// The scanner widget's action for a result that is a web address. A scanned
// address is outside input: only http and https open, and only after the
// user confirms.
class OpenUrlAction {
public:
    static std::unique_ptr<OpenUrlAction> actionWithURL(const QUrl& url);
    explicit OpenUrlAction(const QUrl& url) : m_Url(url) {}

    QUrl URL() const { return m_Url; }
    // Whether the address may be opened at all (http or https with a host).
    bool isOpenable() const;
    QString title() const;
    QString alertTitle() const;
    QString alertMessage() const;
    QString alertButtonTitle() const;
    // Asks the user over `controller` (whatever `shouldConfirm` says) and
    // opens the address on the confirming button; false, asking nothing,
    // for an address that may not be opened.
    bool performActionWithController(platform::ViewController* controller, bool shouldConfirm);

private:
    QUrl m_Url;
};
