#pragma once
#include "foundation/shell/CBaseViewController.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>


class CQLPreviewController;

// The data source of every preview: it answers from the preview it is
// asked about. One instance for the whole process.
class CQLPreviewControllerDelegateInstance {
public:
    static CQLPreviewControllerDelegateInstance* getQLPreviewControllerDelegateInstance();
    int numberOfPreviewItemsInPreviewController(CQLPreviewController* controller) const;
    QUrl previewControllerPreviewItemAtIndex(CQLPreviewController* controller, int index) const;
    void previewControllerDidDismiss(CQLPreviewController*) {}
};

// The quick preview: one file shown by its kind (a picture, text and code
// read-only and coloured, the pages of a PDF, a sound or a film with a
// player, anything else its file information), and a swipe sideways (a
// mouse drag, the arrow keys) moves through the other plain files of its
// folder, starting with the file asked for.
class CQLPreviewController : public CBaseViewController {
    Q_OBJECT
public:
    enum class Kind { Image, Text, Pdf, Audio, Video, Info };

    static CQLPreviewController* createPreviewController(const QString& fullPath);
    explicit CQLPreviewController(const QString& nibName = {}, QObject* parent = nullptr);
    ~CQLPreviewController() override;

    // Lists the items: every plain file of the folder, the asked-for file
    // first; a link out of the document area is no item. None when the
    // folder cannot be listed.
    void theFullPathFiles();
    int getFilesNum() const { return int(m_FilesList.size()); }
    // The item's file URL; empty for an index out of range.
    QUrl getTheUrlByIndex(int index) const;
    const QString& m_FullPath() const { return m_Path; }
    const QStringList& m_Files() const { return m_FilesList; }

    // How a file is shown, by its extension.
    static Kind kindOfFile(const QString& path);

    // The shown item, its kind as shown (a file that does not load as its
    // kind shows its information), and its view.
    int currentIndex() const { return m_Index; }
    Kind currentKind() const { return m_ShownKind; }
    QWidget* currentView() const { return m_Viewer; }
    // The player of a sound or film on screen, else null.
    QObject* mediaPlayer() const;
    // The picture on screen: an image file's, or the first page of a PDF as
    // drawn; null for other kinds. pageCount: the pages of a PDF on screen.
    QImage shownPicture() const;
    int pageCount() const;
    // Shows an item; an index out of range does nothing.
    void showItem(int index);
    void showNext() { showItem(m_Index + 1); }
    void showPrevious() { showItem(m_Index - 1); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;
    QList<platform::KeyCommand> keyCommands() override;

private:
    class PreviewSwipeWatcher;
    void swipeEvent(QWidget* widget, QEvent* event);
    QWidget* makeViewer(const QString& path, Kind kind, Kind* shown);
    void putViewer(QWidget* viewer, Kind kind);

    QString m_Path;
    QStringList m_FilesList;
    int m_Index = -1;
    Kind m_ShownKind = Kind::Info;
    QPointer<QWidget> m_Viewer;
    QPoint m_PressAt;
    bool m_Pressed = false;
    PreviewSwipeWatcher* m_SwipeWatcher = nullptr;
};
