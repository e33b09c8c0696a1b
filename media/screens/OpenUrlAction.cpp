/*
 * Builds the prompt texts for a URL and asks the user before opening it. Texts are looked up by
 * language key, and the address replaces their "%@" marker. performActionWithController checks
 * isOpenable first, so a refused address never reaches the dialog, and only the confirming button
 * passes the URL on to CFunction.
 */
#include "media/screens/OpenUrlAction.h"

#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/ViewController.h"

namespace {

QString openUrlText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

std::unique_ptr<OpenUrlAction> OpenUrlAction::actionWithURL(const QUrl& url)
{
    return std::make_unique<OpenUrlAction>(url);
}

bool OpenUrlAction::isOpenable() const
{
    const QString scheme = m_Url.scheme().toLower();
    return m_Url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !m_Url.host().isEmpty();
}

QString OpenUrlAction::title() const
{
    return openUrlText("OpenURLAction action title").replace(QLatin1String("%@"), m_Url.toDisplayString());
}

QString OpenUrlAction::alertTitle() const
{
    return openUrlText("OpenURLAction alert title");
}

QString OpenUrlAction::alertMessage() const
{
    return openUrlText("OpenURLAction alert message").replace(QLatin1String("%@"), m_Url.toDisplayString());
}

QString OpenUrlAction::alertButtonTitle() const
{
    return openUrlText("OpenURLAction alert button title");
}

bool OpenUrlAction::performActionWithController(platform::ViewController* controller, bool)
{
    if (!isOpenable() || !controller)
        return false;
    auto* alert = new platform::AlertController(alertTitle(), alertMessage());
    // The handler runs later, when this object may be gone, so it captures a copy of the URL.
    const QUrl url = m_Url;
    alert->addAction(alertButtonTitle(), platform::AlertController::ActionStyle::Default,
                     [url] { CFunction::appOpenTheUrl(url); });
    alert->addAction(openUrlText("cancel"), platform::AlertController::ActionStyle::Cancel);
    controller->presentViewController(alert, true);
    return true;
}
