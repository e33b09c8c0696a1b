#pragma once
#include "platform/widgets/ViewController.h"

#include <QImage>
#include <QLocale>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QMimeData;

namespace platform {

// What the share sheet hands to the desktop: the clipboard, the desktop's
// default handler for a file, and a folder chooser. The real one is used
// unless a test installs another.
class ShareDesktop {
public:
    virtual ~ShareDesktop() = default;
    // Takes the data.
    virtual void setClipboard(QMimeData* data);
    virtual bool openUrl(const QUrl& url);
    // The chosen folder; empty when the user cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title);

    static ShareDesktop* current();
    // Null restores the real desktop.
    static void install(std::unique_ptr<ShareDesktop> desktop);
};

// Records what the sheet asked of the desktop and answers the folder
// chooser with `folderAnswer` (tests).
class RecordingShareDesktop : public ShareDesktop {
public:
    struct Clip {
        QString text;
        QImage image;
        QList<QUrl> urls;
    };
    void setClipboard(QMimeData* data) override;
    bool openUrl(const QUrl& url) override;
    QString chooseFolder(QWidget* parent, const QString& title) override;

    QList<Clip> clips;
    QList<QUrl> opened;
    QStringList folderTitles;
    QString folderAnswer;
    bool openAnswer = true;
};

// The desktop's share sheet for a file, or for a text and/or an image: a
// card with a preview of what is shared and three routes (copy to the
// clipboard, open with the desktop's default application, save a copy in a
// chosen folder). A phone shows it at the bottom with a cancel card; a pad
// shows it next to its source view. Escape or a tap beside the card closes it.
class ShareSheet : public ViewController {
    Q_OBJECT
public:
    struct Content {
        QString text;
        QImage image;
        // A file shares the file itself; text and image are ignored then.
        QString filePath;
    };
    // The sheet's texts, in the interface language of the caller.
    struct Texts {
        QString title;
        QString copy;
        QString openWith;
        QString saveTo;
        QString cancel;
        QString chooseFolder;
        // File names (without suffix) of a shared text and image.
        QString textFileName;
        QString imageFileName;
        // The preview's caption of a text and of an image.
        QString textKind;
        QString imageKind;
        // Sizes are written in this locale.
        QLocale locale;
    };
    enum class Route { Copy, OpenWith, SaveTo };
    // After a route: whether it worked and the files it wrote or opened.
    using Done = std::function<void(Route route, bool ok, const QStringList& paths)>;

    ShareSheet(const Content& content, const Texts& texts, QObject* parent = nullptr);
    ~ShareSheet() override;

    const Content& content() const { return m_Content; }
    const Texts& texts() const { return m_Texts; }
    void setDone(Done done) { m_Done = std::move(done); }
    // The view the pad's card points at.
    void setSourceView(QWidget* view) { m_SourceView = view; }
    QWidget* sourceView() const { return m_SourceView; }

    // Presents a sheet over the top-most screen presented from `over` (or
    // from the screen of the source view, or from the key window's).
    static ShareSheet* show(ViewController* over, const Content& content, const Texts& texts, QWidget* sourceView,
                            Done done = {});
    // The sheet on screen, if any (test hook).
    static ShareSheet* visibleSheet();

    // Runs a route (what a tap on its row does); the sheet closes unless the
    // folder chooser was cancelled.
    void perform(Route route);
    void cancel();

    // Writes the content as files into a folder without replacing a file
    // there; the paths written, empty when nothing could be written.
    static QStringList writeCopies(const Content& content, const Texts& texts, const QString& folder);
    // The folder of the files handed to other applications.
    static QString handOffFolder();

    QRect cardGeometry() const;

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildCard();
    void finish(Route route, bool ok, const QStringList& paths);

    Content m_Content;
    Texts m_Texts;
    Done m_Done;
    QPointer<QWidget> m_SourceView;
    QWidget* m_Card = nullptr;
    QWidget* m_CancelCard = nullptr;
    bool m_Finished = false;
};

} // namespace platform
