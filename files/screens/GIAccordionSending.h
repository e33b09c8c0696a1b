#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class CFileBrowserState;
class GIAccordionViewController;

// The file manager's ways of handing files on: the Wi-Fi page for the shown
// folder, nearby devices, mail and the open-in menu of a row's icon. Owned
// by the screen.
class GIAccordionSending {
public:
    struct SendItem {
        QString path;
        // The path the receiver gets: the sending folder, then the path
        // below the shown folder.
        QString name;
    };

    GIAccordionSending(GIAccordionViewController& screen, CFileBrowserState& state);

    // What a send of a type (1 every file below the folder, 2 the given
    // selection, 3 the given search results) hands over.
    static QList<SendItem> filesToSend(int sendType, const QString& shownFolder, const QStringList& paths,
                                       const QString& sendingFolderName);
    QList<SendItem> filesToSend(int sendType, const QString& sendingFolderName);
    // The localised "send" and the date-time text of now.
    static QString sendingFolderName();

    void showTheController();
    void showNearFriend(int sendType);
    void phoneToPhoneSendAllFiles();
    void phoneToPhoneSendFiles();
    void phoneToPhoneSendSearchFiles();
    void sendMail();
    void shareToAuthor();
    // The open-in menu of a row's entry, pointing at its icon.
    void handleTapPress(int row);

private:
    void mailSelection(bool toAuthor);

    GIAccordionViewController& m_Screen;
    CFileBrowserState& m_State;
};
