#include "app/CQuitGuard.h"

#include "editor/screens/CDocumentStoreAlerts.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <algorithm>

namespace {

QString text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

CQuitGuard::CQuitGuard(platform::Window* window, std::function<void()> beforeSave)
    : QObject(window), m_Window(window), m_BeforeSave(std::move(beforeSave))
{
    window->setCloseGuard([this] { return mayClose(); });
}

QList<CTextRecovery::Kept> CQuitGuard::keepTexts()
{
    if (m_BeforeSave)
        m_BeforeSave();
    return CTextRecovery::keepUnsavedDocuments();
}

bool CQuitGuard::mayClose()
{
    // An end under way (agreed to, or asked from outside and let go on)
    // keeps the texts itself.
    if (m_Agreed || platform::Application::shared().isTerminating())
        return true;
    if (m_Question)
        return false;
    const QList<CTextRecovery::Kept> kept = keepTexts();
    if (kept.isEmpty())
        return true;
    ask(kept, false);
    return false;
}

bool CQuitGuard::mayEnd()
{
    if (m_Agreed || m_EndHeld)
        return true;
    const QList<CTextRecovery::Kept> kept = keepTexts();
    const bool lost = std::any_of(kept.begin(), kept.end(), [](const CTextRecovery::Kept& k) { return k.copy.isEmpty(); });
    if (!lost)
        return true;
    m_EndHeld = true;
    ask(kept, true);
    return false;
}

QString CQuitGuard::questionFor(const QList<CTextRecovery::Kept>& kept)
{
    // One sentence for each place, naming the texts kept there.
    QMap<QString, QStringList> byPlace;
    QStringList places;
    for (const CTextRecovery::Kept& k : kept) {
        const QString place = k.copy.isEmpty() ? QString() : k.inHome() ? QStringLiteral("home") : k.folder();
        const QString name = QStringLiteral("\"%1\"").arg(QFileInfo(k.path).fileName());
        if (!places.contains(place))
            places << place;
        if (!byPlace[place].contains(name))
            byPlace[place] << name;
    }
    QStringList sentences;
    for (const QString& place : std::as_const(places)) {
        const QString names = byPlace[place].join(QStringLiteral(", "));
        if (place.isEmpty())
            sentences << text("unsavedNotKept").arg(names);
        else if (place == QLatin1String("home"))
            sentences << text("unsavedKept").arg(names);
        else
            sentences << text("unsavedKeptElsewhere").arg(names, QDir::toNativeSeparators(place));
    }
    sentences << text("quitAnywayQuestion");
    // Sentences of a script that spaces its words are spaced.
    QString out;
    for (const QString& sentence : std::as_const(sentences)) {
        if (!out.isEmpty() && out.back().unicode() < 0x80)
            out += QLatin1Char(' ');
        out += sentence;
    }
    return out;
}

void CQuitGuard::ask(const QList<CTextRecovery::Kept>& kept, bool unasked)
{
    const QString message = questionFor(kept);
    if (m_Question && m_Question->message() == message)
        return;
    // The question takes the place of an older one, and of the notices of
    // failed saves: it tells what they told, and where the texts are kept.
    platform::AlertController* old = m_Question;
    m_Question = nullptr;
    auto goes = [old](platform::ViewController* vc) {
        auto* alert = dynamic_cast<platform::AlertController*>(vc);
        return alert && (alert->isBeingDismissed() || alert == old || CDocumentStoreAlerts::isSaveFailureNotice(alert));
    };
    // Those at the top of the screens go from the top down, and the question
    // comes over the screen below them: asked through one of them, it would
    // go with it. Notices not shown yet go once they are; one under another
    // screen stays (it would take that screen with it).
    platform::ViewController* host = nullptr;
    const QList<platform::ViewController*> chain =
        m_Window ? platform::ViewController::presentationChain(m_Window) : QList<platform::ViewController*>();
    qsizetype i = chain.size() - 1;
    for (; i > 0 && goes(chain[i]); --i) {
        host = chain[i - 1];
        if (!chain[i]->isBeingDismissed())
            chain[i]->dismissViewControllerAnimated(false);
    }
    const QList<platform::ViewController*> gone = chain.mid(i + 1);
    for (platform::AlertController* notice : CDocumentStoreAlerts::saveFailureNotices())
        if (!chain.contains(notice))
            notice->dismissViewControllerAnimated(false);
    if (old && !gone.contains(old))
        old->dismissViewControllerAnimated(false);
    m_Question = CNotify::notifyWithCancelOr(message, QStringLiteral("quitAnyway"), this, unasked, host);
}

void CQuitGuard::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    if (alert != m_Question)
        return;
    m_Question = nullptr;
    if (clickedButtonAtIndex != 1 || !m_Window) {
        // Back to the texts: their copies go, and the next end keeps them again.
        m_EndHeld = false;
        CTextRecovery::withdrawKept();
        return;
    }
    // The copies stay for the next start (the app's end keeps a text
    // changed since once more).
    m_Agreed = true;
    m_Window->close();
}
