/*
 * Keeps a list of addresses in memory and filters it by plain text for suggestions. The static
 * search goes through getInstance, which builds the list from the stored bookmarks on first use.
 * Later changes to the store show only after clearInstance, which also ends the life of the
 * pointer getInstance handed out.
 */
#include "readers/screens/CUrlManager.h"

#include "foundation/engine/CGlobals.h"
#include "readers/screens/BookmarkObject.h"

#include <QUrl>

#include <memory>

namespace {
std::unique_ptr<CUrlManager>& urlManagerInstance()
{
    static std::unique_ptr<CUrlManager> instance;
    return instance;
}
} // namespace

CUrlManager* CUrlManager::getInstance()
{
    std::unique_ptr<CUrlManager>& instance = urlManagerInstance();
    if (!instance) {
        instance = std::make_unique<CUrlManager>();
        instance->initBaseUrl();
    }
    return instance.get();
}

void CUrlManager::clearInstance()
{
    urlManagerInstance().reset();
}

QStringList CUrlManager::searchUrl(const QString& text)
{
    return getInstance()->searchUrl_instance(text);
}

QStringList CUrlManager::baseHosts()
{
    const QString host = QUrl(CGlobals::getGlobals()->getMainUrl()).host();
    return {QStringLiteral("docs.python.org"), host, QStringLiteral("www.") + host, QStringLiteral("duckduckgo.com"),
            QStringLiteral("www.bing.com")};
}

void CUrlManager::initBaseUrl()
{
    // Assigning rather than appending starts the list afresh, so a second call does not double the
    // entries.
    m_Urls = baseHosts();
    for (const BookmarkObject& b : BookmarkObject::loadStored()) {
        const QString address = b.url().toString(QUrl::FullyEncoded);
        if (b.url().isValid() && !address.isEmpty())
            m_Urls.append(address);
    }
}

QStringList CUrlManager::searchUrl_instance(const QString& text) const
{
    if (text.isEmpty())
        return m_Urls;
    QStringList found;
    for (const QString& u : m_Urls)
        if (u.contains(text, Qt::CaseSensitive))
            found.append(u);
    return found;
}
