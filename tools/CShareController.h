#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QImage>
#include <QStringList>

namespace platform {
class Button;
}

// The app's share page: a text and a picture sent by mail or as a message,
// and buttons to reach the author.
class CShareController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CShareController* createShareController(const QString& text, const QImage& image);
    static CShareController* createShareController(const QString& text);
    static CShareController* createShareControllerByImage(const QImage& image);
    explicit CShareController(const QString& nibName = QStringLiteral("CShareController"), QObject* parent = nullptr);

    QStringList m_OpListNames;
    QString m_CopyContents;
    QImage m_ShareImage;

    platform::Button* m_SendEmailToAuthor() const { return m_MailAuthor; }
    platform::Button* m_SeeAuthorWeibo() const { return m_Chat; }
    platform::Button* m_SeeAuthorTwitter() const { return m_News; }
    platform::Button* m_SeeAuthorFaceBook() const { return m_Home; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    QString getNameByIndex(const platform::IndexPath& indexPath) const;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    void sendEmailToAuthor();
    void seeAuthorWeibo();
    void seeAuthorTwitter();
    void seeAuthorFacebook();

    // The message of the SMS row: the text, then the app's name and address.
    QString messageText() const;
    // The author's contact settings of the build (empty when not set).
    static QString authorChatNumber();
    static QString authorChatUrl();
    static QString authorNewsUrl();
    static QString authorHomeUrl();

private:
    QWidget* m_ButtonPanel = nullptr;
    platform::Button* m_MailAuthor = nullptr;
    platform::Button* m_Chat = nullptr;
    platform::Button* m_News = nullptr;
    platform::Button* m_Home = nullptr;
};
