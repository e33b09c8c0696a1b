/*
 * Builds the program's alerts and action sheets and reports the chosen button to a delegate. Each
 * notify method describes its buttons as a text key, a style and a report index, and show() turns
 * them into an alert, finds a screen to present it and returns it. Depending on its kind, the
 * alert is also remembered in one of four slots of the single CNotify object, from where
 * clearAllNotifyView can dismiss it. Report indices differ between the methods, so a delegate has
 * to know which one raised the alert.
 */
#include "foundation/ui/CNotify.h"

#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "foundation/ui/CNotifyObjInsBase.h"
#include "foundation/engine/CSetAsideFiles.h"
#include "platform/widgets/AlertController.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"

#include <QLineEdit>

namespace {
CNotify* g_notify = nullptr;
// show()'s default: Return follows the alert's own rule.
constexpr int kNoHarmless = -2;

QString text(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

// The settings files set aside are named in an alert.
const bool g_setAsideNotice = [] {
    CSetAsideFiles::setNoticeShower([](const QString& names) { CNotify::notifyWithOk(names, nullptr); });
    return true;
}();
} // namespace

// Creates the object on first use, so a call after clearNotify starts again with empty slots.
CNotify* CNotify::getNotify()
{
    if (!g_notify)
        g_notify = new CNotify;
    return g_notify;
}

void CNotify::clearNotify()
{
    delete g_notify;
    g_notify = nullptr;
}

CNotify::~CNotify()
{
    clearAllNotifyView();
}

// Dismisses remembered alerts that are on screen. An alert not yet presented or already closing is
// left alone and keeps its slot, and those shown with Kept::None are not reached at all.
void CNotify::clearAllNotifyView()
{
    for (QPointer<platform::AlertController>* slot : {&m_Ok, &m_SureOrCancel, &m_SureOrCancelText, &m_Sheet}) {
        platform::AlertController* alert = *slot;
        if (alert && alert->presentingViewController() && !alert->isBeingDismissed()) {
            alert->dismissViewControllerAnimated(false);
            *slot = nullptr;
        }
    }
}

// The common path of all notify methods. textField is 0 for no field, 1 for plain text, 2 for a
// password and 3 for numbers; harmless is a position in buttons. Without a host, the delegate
// presents the alert if it is a screen itself, otherwise the key window does.
platform::AlertController* CNotify::show(const QString& title, const QString& message, bool sheet,
                                         const QList<Button>& buttons, CNotifyDelegate* delegate, Kept kept,
                                         int textField, const QString& placeholder, const QStringList& literalTitles,
                                         QWidget* anchor, bool unasked, int harmless, platform::ViewController* host)
{
    auto* alert = new platform::AlertController(
        title, message, sheet ? platform::AlertController::Style::ActionSheet : platform::AlertController::Style::Alert);
    // Else it is unasked unless it comes in answer to the user's input.
    if (unasked)
        alert->setShownUnasked(true);
    if (textField) {
        alert->addTextField([textField, placeholder](QLineEdit* field) {
            field->setPlaceholderText(placeholder);
            if (textField == 2)
                field->setEchoMode(QLineEdit::Password);
            // This is a hint for the input method and does not check the text, so other characters
            // can still arrive.
            if (textField == 3)
                field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        });
    }
    // A delegate object that no screen owns stays alive as long as the alert.
    std::shared_ptr<CNotifyObjInsBase> keepAlive;
    if (auto* obj = dynamic_cast<CNotifyObjInsBase*>(delegate)) {
        // shared_from_this() throws when no shared_ptr owns the object. The alert is still shown
        // then, but nothing prolongs the delegate's life.
        try {
            keepAlive = obj->shared_from_this();
        } catch (const std::bad_weak_ptr&) {
        }
    }
    QPointer<QObject> guard(dynamic_cast<QObject*>(delegate));
    // An empty guard alone could mean a destroyed delegate or one that never was a QObject; this
    // flag tells them apart. A delegate that is neither a QObject nor shared must outlive the
    // alert.
    const bool guarded = dynamic_cast<QObject*>(delegate) != nullptr;
    QPointer<platform::AlertController> palert(alert);
    for (int i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        // A button without a key takes the untranslated title at its own position.
        const QString label = b.key.isEmpty() ? literalTitles.value(i) : text(b.key);
        const auto style = b.style == 1   ? platform::AlertController::ActionStyle::Cancel
                           : b.style == 2 ? platform::AlertController::ActionStyle::Destructive
                                          : platform::AlertController::ActionStyle::Default;
        // Such a button gets no handler, so the delegate never hears of it.
        if (b.reportIndex < 0 || !delegate) {
            alert->addAction(label, style);
            continue;
        }
        // The reported number is the button's own and not its position: in notifyWithSureOrCancel
        // the cancel button stands at 0 but reports 1.
        const int index = b.reportIndex;
        alert->addAction(label, style, [delegate, keepAlive, guard, guarded, palert, index] {
            if (guarded && !guard)
                return;
            // palert turns null if the alert is destroyed first, so the delegate may receive a
            // null alert.
            delegate->alertAction(palert, index);
        });
    }
    // Escape answers as the card's cancel button.
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i].key == QLatin1String("cancel"))
            alert->setEscapeAction(i);
    // Takes a position in buttons, not a report index. Any value but -2 is passed on, -1 included.
    if (harmless != kNoHarmless)
        alert->setPreferredAction(harmless);
    // A slot holds just the latest alert of its kind. An earlier one stays open but is no longer
    // reached by clearAllNotifyView.
    CNotify* n = getNotify();
    switch (kept) {
    case Kept::Ok: n->m_Ok = alert; break;
    case Kept::SureOrCancel: n->m_SureOrCancel = alert; break;
    case Kept::Text: n->m_SureOrCancelText = alert; break;
    case Kept::Sheet: n->m_Sheet = alert; break;
    case Kept::None: break;
    }
    if (!host)
        host = dynamic_cast<platform::ViewController*>(delegate);
    platform::ViewController* presenter = host;
    if (!host) {
        host = CFunction::getNeedUseViewController();
        // Over the screen on top when its turn comes: asked through the
        // window's first screen. The one on top now may be going (an alert
        // just answered), and what it was asked to show would go with it.
        platform::Window* window = host ? host->window() : nullptr;
        // Only the presenter changes; host remains the screen on top, whose view can still anchor
        // a sheet below.
        presenter = window && window->rootViewController() ? window->rootViewController() : host;
    }
    // On a pad the sheet is given a place to point at: the anchor, or else the corner of the
    // host's view.
    if (sheet && platform::Device::isPad()) {
        if (anchor)
            alert->setSourceRect(anchor, anchor->rect());
        else if (host)
            alert->setSourceRect(host->view(), QRect(0, 0, 1, 1));
    }
    // With no screen available the alert is returned without being presented.
    if (presenter)
        presenter->presentViewController(alert, true);
    return alert;
}

platform::AlertController* CNotify::notifyWithOk(const QString& message, CNotifyDelegate* d)
{
    // Ok has report index -1, so d is never told and only helps to choose the presenting screen.
    return show(text(QStringLiteral("notifyTitle")), message, false, {{QStringLiteral("Ok"), 1, -1}}, d, Kept::Ok);
}

platform::AlertController* CNotify::notifyWithSureOrCancel(const QString& message, CNotifyDelegate* d)
{
    // Here sure reports 0 and cancel 1, the reverse of their order on the card.
    return show(text(QStringLiteral("notifyTitle")), message, false,
                {{QStringLiteral("cancel"), 0, 1}, {QStringLiteral("sure"), 0, 0}}, d, Kept::SureOrCancel);
}

platform::AlertController* CNotify::notifyWithSaveDontSaveOrCancel(const QString& message, CNotifyDelegate* d)
{
    return show(text(QStringLiteral("notifyTitle")), message, false,
                {{QStringLiteral("save"), 0, 0}, {QStringLiteral("dontSave"), 2, 1}, {QStringLiteral("cancel"), 1, 2}},
                d, Kept::SureOrCancel);
}

// Each button reports its position in keys. A key "cancel" among them also becomes the answer to
// Escape.
platform::AlertController* CNotify::notifyWithChoices(const QString& message, const QStringList& keys,
                                                      CNotifyDelegate* d, int harmless)
{
    QList<Button> buttons;
    for (int i = 0; i < keys.size(); ++i)
        buttons << Button{keys[i], 0, i};
    return show(text(QStringLiteral("notifyTitle")), message, false, buttons, d, Kept::SureOrCancel, 0, QString(),
                QStringList(), nullptr, false, harmless);
}

platform::AlertController* CNotify::notifyWithCancelOr(const QString& message, const QString& key,
                                                      CNotifyDelegate* d, bool unasked, platform::ViewController* host)
{
    // Cancel reports 0 and the destructive choice 1, the opposite of notifyWithSureOrCancel. The 0
    // before host makes cancel the preferred button.
    return show(text(QStringLiteral("notifyTitle")), message, false,
                {{QStringLiteral("cancel"), 0, 0}, {key, 2, 1}}, d, Kept::SureOrCancel, 0, QString(), QStringList(),
                nullptr, unasked, 0, host);
}

// The titles are shown as given, and each reports its position; the cancel button added at the end
// reports nothing.
platform::AlertController* CNotify::notifyActionSheet(const QString& title, CNotifyDelegate* d, QWidget* andView,
                                                      QWidget* clickView, const QStringList& titles)
{
    QList<Button> buttons;
    for (int i = 0; i < titles.size(); ++i)
        buttons << Button{QString(), 0, i};
    buttons << Button{QStringLiteral("cancel"), 1, -1};
    QStringList literal = titles;
    literal << QString();
    // On a pad the sheet points at the tapped view, else at the given view.
    return show(title, QString(), true, buttons, d, Kept::Sheet, 0, QString(), literal,
                clickView ? clickView : andView);
}

platform::AlertController* CNotify::notifyWithUpdateOrCancel(const QString& message, CNotifyDelegate* d)
{
    // Cancelling is not reported, and Kept::None means that clearAllNotifyView leaves this alert
    // open.
    return show(text(QStringLiteral("notifyTitle")), message, false,
                {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("update"), 0, 0}}, d, Kept::None);
}

platform::AlertController* CNotify::notifyWithScoreOrCancel(const QString& message, CNotifyDelegate* d)
{
    // The final true marks the alert as shown unasked, whatever the user did just before.
    return show(text(QStringLiteral("notifyTitle")), message, false,
                {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("makeScore"), 0, 0}}, d, Kept::None, 0,
                QString(), QStringList(), nullptr, true);
}

platform::AlertController* CNotify::notifyWithSettingOrOk(const QString& message, CNotifyDelegate* d)
{
    // Only setup is reported, as 0; Ok just closes the alert.
    return show(text(QStringLiteral("notifyTitle")), message, false,
                {{QStringLiteral("Ok"), 0, -1}, {QStringLiteral("setup"), 0, 0}}, d, Kept::None);
}

platform::AlertController* CNotify::notifyWithSeeOrCancel(const QString& message, const QString& title,
                                                          CNotifyDelegate* d)
{
    return show(title, message, false, {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("see"), 0, 0}}, d,
                Kept::None);
}

platform::AlertController* CNotify::notifyWithSeeOrCancel(const QString& message, CNotifyDelegate* d)
{
    return notifyWithSeeOrCancel(message, text(QStringLiteral("notifyTitle")), d);
}

platform::AlertController* CNotify::notifyWithSureOrCancelWithText(const QString& title, const QString& placeholder,
                                                                   CNotifyDelegate* d)
{
    // Only sure reaches the delegate, which receives the alert holding the field along with index
    // 0.
    return show(title, QString(), false, {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("sure"), 0, 0}}, d,
                Kept::Text, 1, placeholder);
}

platform::AlertController* CNotify::notifyWithSureOrCancelWithText(const QString& title, CNotifyDelegate* d)
{
    return show(title, QString(), false, {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("sure"), 0, 0}}, d,
                Kept::Text, 1);
}

platform::AlertController* CNotify::notifyWithSureOrCancelWithPassWord(const QString& title, CNotifyDelegate* d)
{
    // Field kind 2 hides the typed characters.
    return show(title, QString(), false, {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("sure"), 0, 0}}, d,
                Kept::Text, 2);
}

platform::AlertController* CNotify::notifyWithSureOrCancelWithTextForNum(const QString& title, CNotifyDelegate* d)
{
    return show(title, QString(), false, {{QStringLiteral("cancel"), 0, -1}, {QStringLiteral("sure"), 0, 0}}, d,
                Kept::Text, 3);
}
