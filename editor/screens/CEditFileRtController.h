#pragma once
#include "editor/screens/CEditFileController.h"
#include "foundation/shell/CPhpickImageBase.h"

#include <QImage>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>

// The single-file page for rich-text notes ("fwrt"): text with pictures.
// The file is read on a worker; its text shows in steps that never hold the
// main thread long, and its pictures appear as they decode. A damaged file
// shows what was read before the damage and stays read-only. An editable
// page inserts pictures from image files through the edit menu.
class CEditFileRtController : public CEditFileController,
                              public CPhpickImageBaseDelegate {
    Q_OBJECT
public:
    static CEditFileRtController* createEditFileRtController(bool isEdit, const QString& andFilePath);

    explicit CEditFileRtController(QObject* parent = nullptr);
    ~CEditFileRtController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;
    bool canPerformAction(const QString& action, QObject* sender) override;
    void performAction(const QString& action, QObject* sender) override;

    // The rich-text files of the file's folder, sorted by name.
    QStringList theFileNames() const override;

    // Picks image files and inserts their pictures at the caret.
    void doInsertImage();
    void picker(CPhpickImageBase* picker, const QStringList& didFinishPicking) override;
    // Puts a picture in place of the selection, the caret behind it.
    void insertImage(const QImage& image);

    // Saving the selection, its pictures with it, as a new note.
    void doSaveTheSelectStrs() override;
    bool copyTheSelectStrs();
    void doSaveTextToNewFile2() override;
    void createFileWithFullPath(const QString& fullPath) override;
    // The kept selection as the new note's bytes; empty when none waits.
    const QByteArray& m_CopyAttributedString() const { return m_CopyRichText; }

    // The file read so far is damaged: the page stays read-only.
    bool isDamaged() const { return m_Damaged; }
    // Text and pictures of the file are all in the view.
    bool isFullyLoaded() const;

signals:
    // The file's text is all in the view (pictures may still decode).
    void textShown();

protected:
    void loadDocument(CCodeDocument* document) override;
    bool isLoadingText() const override { return m_Load != nullptr; }

private:
    struct RtLoad;
    void fileRead(int serial, const QVariantMap& read);
    void insertStep();
    void decodePictures();
    void pictureDecoded(int serial, int pictureId, const QImage& image);
    void finishIfDone();
    void stopLoad();
    void setFrameToView();

    std::shared_ptr<RtLoad> m_Load;
    int m_LoadSerial = 0;
    bool m_Damaged = false;
    // The kind of break a new line takes (a CRtTextManager::LineBreak): the
    // one most of the note's have.
    int m_NewBreak = 0;
    QByteArray m_CopyRichText;
};
