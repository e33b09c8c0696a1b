/*
 * Builds a form with a name field and an address, and hands the edited bookmark back through a
 * one-shot callback. viewDidLoad fills the widgets from m_Bookmark, so setBookmark has to come
 * before the view loads; a later call does not reach the fields. save() copies the fields back
 * into m_Bookmark, and saveAction and cancelAction report the outcome. Leaving the page is up to
 * the callback.
 */
#include "readers/screens/AddBookmarkViewController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/NavigationBar.h"

#include <QLabel>
#include <QLineEdit>

namespace {
QString bookmarkPageText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
} // namespace

AddBookmarkViewController::AddBookmarkViewController(bool editUrl, QObject* parent)
    : CBaseViewController(QString(), parent), m_EditUrl(editUrl)
{
    // Part of the bookmark list's stack: the floating button stays on the browser.
    m_IsShowButton = false;
}

void AddBookmarkViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    QWidget* content = m_ContentViewForAllInterface();
    m_NameField = new QLineEdit(content);
    m_NameField->setObjectName(QStringLiteral("nameTextField"));
    m_NameField->setClearButtonEnabled(true);
    m_NameField->setText(m_Bookmark.name());
    CSkinManager::changeTExtFieldToNormal(m_NameField);
    const QString address = m_Bookmark.url().toString(QUrl::FullyEncoded);
    if (m_EditUrl) {
        m_UrlField = new QLineEdit(content);
        m_UrlField->setObjectName(QStringLiteral("urlTextField"));
        m_UrlField->setClearButtonEnabled(true);
        m_UrlField->setText(address);
        CSkinManager::changeTExtFieldToNormal(m_UrlField);
        connect(m_UrlField, &QLineEdit::returnPressed, this, [this] { saveAction(); });
    } else {
        // Plain text: a page's address never becomes markup here.
        m_UrlLabel = new QLabel(content);
        m_UrlLabel->setObjectName(QStringLiteral("urlCell"));
        m_UrlLabel->setTextFormat(Qt::PlainText);
        m_UrlLabel->setText(address);
        QPalette p = m_UrlLabel->palette();
        p.setColor(QPalette::WindowText, CSkinManager::getSkinManager()->textNoImportColor());
        m_UrlLabel->setPalette(p);
    }
    // Return in the name field finishes the edit page; on the add page it just ends the typing,
    // and saving is left to the bar button.
    connect(m_NameField, &QLineEdit::returnPressed, this, [this] {
        if (m_EditUrl)
            saveAction();
        else
            m_NameField->clearFocus();
    });
    CReInterface::changeNavigationBarTitleNormal(bookmarkPageText("bookMark"), m_NavigationItem());
    m_NavigationItem()->setLeftBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(bookmarkPageText("close"), [this] { cancelAction(); }));
    m_NavigationItem()->setRightBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(bookmarkPageText("save"), [this] { saveAction(); }));
    m_NameField->setFocus();
}

void AddBookmarkViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    const int w = m_ContentViewForAllInterface()->width();
    m_NameField->setGeometry(20, 15, qMax(0, w - 40), 30);
    // viewDidLoad makes one of the two address widgets, as m_EditUrl says, and that one takes the
    // second row.
    QWidget* second = m_UrlField ? static_cast<QWidget*>(m_UrlField) : m_UrlLabel;
    second->setGeometry(20, 60, qMax(0, w - 40), 30);
}

void AddBookmarkViewController::save()
{
    m_NameField->clearFocus();
    m_Bookmark.setName(m_NameField->text());
    if (m_UrlField) {
        // Strict parsing rejects malformed text instead of repairing it. Such text, like an empty
        // field, is stored as an empty address. Without an address field the bookmark keeps the
        // one it was given.
        const QUrl url(m_UrlField->text(), QUrl::StrictMode);
        m_Bookmark.setUrl(url.isValid() && !url.isEmpty() ? url : QUrl());
    }
}

void AddBookmarkViewController::saveAction()
{
    save();
    // The exchange empties m_Finished before the call, so a second press of either button reports
    // nothing, and the callback may set a new one.
    if (std::function<void(bool, const BookmarkObject&)> done = std::exchange(m_Finished, nullptr))
        done(true, m_Bookmark);
}

void AddBookmarkViewController::cancelAction()
{
    // There is no save() first, so the record goes out without what was typed since the last one.
    if (std::function<void(bool, const BookmarkObject&)> done = std::exchange(m_Finished, nullptr))
        done(false, m_Bookmark);
}
