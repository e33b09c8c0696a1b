#include "editor/screens/CEditFileRtController.h"

#include "editor/text/CCodeDocument.h"
#include "editor/engine/CDataPacket.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/engine/CImageTextAttachment.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/engine/CRtTextManager.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "files/engine/CFileFunc.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"
#include "platform/widgets/MenuController.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

const QString kRtInsertImageAction = QStringLiteral("doInsertImage");
// How long one step of putting a file's text in the view may hold the main
// thread, and the most text one insertion carries.
constexpr qint64 kRtStepMs = 25;
constexpr qsizetype kRtTextChunk = 32 * 1024;
// A note with this much text joins its lines into fewer paragraphs (each
// paragraph costs the document far more than its characters).
constexpr qint64 kRtJoinLinesFromUnits = 64 * 1024;
// The text a part of a file read behind carries to the page.
constexpr qint64 kRtReadPartUnits = 512 * 1024;

QString rtText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}

// Line breaks of a text record's bytes (CR LF, LF and a lone CR each one).
qint64 rtLineBreaks(QByteArrayView bytes)
{
    qint64 breaks = std::count(bytes.begin(), bytes.end(), '\n');
    for (qsizetype at = bytes.indexOf('\r'); at >= 0; at = bytes.indexOf('\r', at + 1)) {
        if (at + 1 == bytes.size() || bytes.at(at + 1) != '\n')
            ++breaks;
    }
    return breaks;
}

// The worker's part of opening a file, sent in parts as it goes: first the
// size of its text (lines, and at most as many units as its text has
// bytes), then its records in parts of about kRtReadPartUnits of text,
// with the size each picture's header gives (a picture whose header is
// unreadable ends the records as damage does); the last part is "done".
void readRtFile(const QString& path, const std::function<void(QVariantMap)>& send)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        send({{QStringLiteral("error"), int(CDocumentStore::ReadError::Missing)}});
        return;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        send({{QStringLiteral("error"), int(CDocumentStore::ReadError::Unreadable)}});
        return;
    }
    const QByteArray bytes = file.readAll();
    qint64 lines = 1;
    qint64 units = 0;
    CRtTextManager::forEachRecord(bytes, [&](int kind, QByteArrayView payload) {
        if (kind == CRtTextManager::kTextKind) {
            lines += rtLineBreaks(payload);
            units += payload.size();
        } else {
            ++units;
        }
        return true;
    });
    send({{QStringLiteral("lines"), lines}, {QStringLiteral("units"), units}});

    bool damaged = false;
    QVariantList records;
    qint64 partUnits = 0;
    // Text goes in as runs of one kind of line break: a string, after a
    // number where a break of another kind opens it.
    CRtTextManager::LineBreak lineBreak = CRtTextManager::LineBreak::Lf;
    qint64 breaks[CRtTextManager::kLineBreakKinds] = {};
    const bool frameDamaged = CRtTextManager::forEachRecord(bytes, [&](int kind, QByteArrayView payload) {
        if (kind == CRtTextManager::kPictureKind) {
            const QByteArray jpeg = payload.toByteArray();
            QBuffer buffer;
            buffer.setData(jpeg);
            buffer.open(QIODevice::ReadOnly);
            const QSize size = QImageReader(&buffer).size();
            if (!size.isValid() || size.isEmpty()) {
                damaged = true;
                return false;
            }
            records.append(QVariantMap{{QStringLiteral("jpeg"), jpeg}, {QStringLiteral("size"), size}});
            return true;
        }
        std::optional<QString> text = dataPacketUtf8(payload);
        if (!text) {
            damaged = true;
            return false;
        }
        for (CRtTextManager::TextRun& run : CRtTextManager::textRuns(*text, lineBreak)) {
            breaks[int(run.kind)] += run.text.count(QLatin1Char('\n')) + (run.opensWithBreak ? 1 : 0);
            if (run.opensWithBreak)
                records.append(int(run.kind));
            partUnits += run.text.size();
            if (run.text.isEmpty())
                continue;
            // The file's own line separators go in apart, marked as such.
            const QList<QStringView> pieces = CRtTextManager::piecesAtOwnSeparators(run.text);
            const QStringView separator(u"\u2028");
            if (pieces.size() == 1 && pieces.first() != separator) {
                records.append(std::move(run.text));
                continue;
            }
            for (const QStringView piece : pieces) {
                if (piece == separator)
                    records.append(QChar(QChar::LineSeparator));
                else
                    records.append(piece.toString());
            }
        }
        if (partUnits >= kRtReadPartUnits) {
            send({{QStringLiteral("records"), std::exchange(records, {})}});
            partUnits = 0;
        }
        return true;
    });
    send({{QStringLiteral("records"), records},
          {QStringLiteral("done"), true},
          {QStringLiteral("newBreak"), int(CRtTextManager::mostCommonBreak(breaks))},
          {QStringLiteral("damaged"), damaged || frameDamaged}});
}

} // namespace

struct CEditFileRtController::RtLoad {
    int serial = 0;
    QVariantList records;
    qsizetype next = 0;
    qsizetype textOffset = 0;
    bool textDone = false;
    // Whether the worker sent the last records, and whether the insert
    // waits for more.
    bool readDone = false;
    bool waiting = true;
    bool joinLines = false;
    // The kind of the line breaks of the text going in.
    CRtTextManager::LineBreak lineBreak = CRtTextManager::LineBreak::Lf;
    // Pictures waiting for a decoder, and decodes under way.
    QList<QPair<int, QByteArray>> toDecode;
    int decoding = 0;
};

CEditFileRtController* CEditFileRtController::createEditFileRtController(bool isEdit, const QString& andFilePath)
{
    auto* page = new CEditFileRtController();
    page->setEditAndPath(isEdit, andFilePath);
    page->createTimer();
    setEditFileController(page);
    return page;
}

CEditFileRtController::CEditFileRtController(QObject* parent)
    : CEditFileController(QStringLiteral("CEditFileController"), parent)
{
}

CEditFileRtController::~CEditFileRtController()
{
    stopLoad();
}

bool CEditFileRtController::isFullyLoaded() const
{
    return !m_Load && document() && document()->isLoaded();
}

void CEditFileRtController::viewDidLoad()
{
    CEditFileController::viewDidLoad();
    setFrameToView();
    // A new line takes the kind of break most of the note's lines have.
    if (CLineNumTextView* view = m_EnterTextView()) {
        view->getTextView()->setTextInserter([this](QTextCursor& c, const QString& text) {
            CRtTextManager::insertTypedText(c, text, CRtTextManager::LineBreak(m_NewBreak));
        });
    }
}

void CEditFileRtController::viewDidAppear(bool animated)
{
    CEditFileController::viewDidAppear(animated);
    // The picture item follows the page's own items of the shared menu.
    platform::MenuController* menu = platform::MenuController::sharedMenuController();
    QList<platform::MenuItem> items = menu->menuItems();
    items.removeIf([](const platform::MenuItem& item) { return item.action == kRtInsertImageAction; });
    if (m_IsEdit())
        items.append({rtText("insertImage"), kRtInsertImageAction});
    menu->setMenuItems(items);
}

void CEditFileRtController::viewWillLayoutSubviews()
{
    CEditFileController::viewWillLayoutSubviews();
    setFrameToView();
}

void CEditFileRtController::setFrameToView()
{
    CLineNumTextView* view = m_EnterTextView();
    if (!view)
        return;
    CUITextViewHighlighting* text = view->getTextView();
    const double margin = 2 * text->document()->documentMargin() + 8;
    const QSize viewport = text->viewport()->size();
    if (viewport.width() > margin && viewport.height() > margin)
        CImageTextAttachment::attachmentOf(text->document())
            ->setFrame(QSizeF(viewport.width() - margin, viewport.height() - margin));
}

bool CEditFileRtController::canPerformAction(const QString& action, QObject* sender)
{
    if (action == kRtInsertImageAction)
        return m_IsEdit();
    return CEditFileController::canPerformAction(action, sender);
}

void CEditFileRtController::performAction(const QString& action, QObject* sender)
{
    if (action == kRtInsertImageAction) {
        doInsertImage();
        return;
    }
    CEditFileController::performAction(action, sender);
}

QStringList CEditFileRtController::theFileNames() const
{
    return CFileFunc::getOneFullPathFiles(getTitlePath(), QStringList{QStringLiteral(".fwrt")}).value_or(QStringList());
}

// ---- loading -------------------------------------------------------------------

void CEditFileRtController::stopLoad()
{
    if (m_Load && !m_Load->textDone && m_EnterTextView())
        m_EnterTextView()->getTextView()->syntaxTextStorage()->holdParse(false);
    m_Load.reset();
    ++m_LoadSerial;
}

void CEditFileRtController::loadDocument(CCodeDocument* document)
{
    stopLoad();
    m_EnterTextView()->getTextView()->reserveGutterForLines(0);
    m_Damaged = false;
    QTextDocument* text = document->textDocument();
    CImageTextAttachment::attachmentOf(text)->forgetPictures();
    QPointer<QTextDocument> guard = text;
    document->setFileBytes([guard] { return guard ? CRtTextManager::saveAttrText(guard) : QByteArray(); });
    document->beginLoad();
    m_Load = std::make_shared<RtLoad>();
    m_Load->serial = m_LoadSerial;
    const int serial = m_LoadSerial;
    const QString path = document->fullPath();
    QPointer<CEditFileRtController> self = this;
    platform::WorkQueue::shared().start([self, serial, path] {
        readRtFile(path, [self, serial](QVariantMap part) {
            platform::MainThread::post([self, serial, part = std::move(part)] {
                if (self)
                    self->fileRead(serial, part);
            });
        });
    });
}

void CEditFileRtController::fileRead(int serial, const QVariantMap& read)
{
    if (!m_Load || serial != m_LoadSerial || !document())
        return;
    if (read.contains(QStringLiteral("error"))) {
        m_Load.reset();
        document()->cancelLoad();
        CNotify::notifyWithOk(
            CDocumentStore::loadFailureText(m_FullPath(),
                                            CDocumentStore::ReadError(read.value(QStringLiteral("error")).toInt())),
            nullptr);
        changeIsEdit();
        return;
    }
    if (read.contains(QStringLiteral("lines"))) {
        const qint64 units = read.value(QStringLiteral("units")).toLongLong();
        m_Load->joinLines = units >= kRtJoinLinesFromUnits;
        m_NewBreak = 0;
        // Loading is no edit the user could undo.
        document()->textDocument()->setUndoRedoEnabled(false);
        // The gutter is as wide as the whole note needs before the first line.
        m_EnterTextView()->getTextView()->reserveGutterForLines(read.value(QStringLiteral("lines")).toLongLong());
        // The text is shown first; its parse goes on behind it afterwards.
        CYRTextStorage* storage = m_EnterTextView()->getTextView()->syntaxTextStorage();
        storage->reserveText(units);
        storage->holdParse(true);
        // The file's runs count their line breaks from a plain first paragraph
        // (the emptied view may keep the format of a note read before).
        QTextCursor(document()->textDocument()).setBlockFormat(QTextBlockFormat());
        return;
    }
    m_Load->records.append(read.value(QStringLiteral("records")).toList());
    if (read.value(QStringLiteral("done")).toBool()) {
        m_Load->readDone = true;
        m_NewBreak = read.value(QStringLiteral("newBreak")).toInt();
        if (read.value(QStringLiteral("damaged")).toBool())
            m_Damaged = true;
    }
    // Parts come faster than they go in: each waits for its turn of the
    // event loop, so that no run of parts holds the main thread.
    if (m_Load->waiting) {
        m_Load->waiting = false;
        platform::MainThread::after(this, 0, [this] { insertStep(); });
    }
}

void CEditFileRtController::insertStep()
{
    const std::shared_ptr<RtLoad> load = m_Load;
    if (!load || !document())
        return;
    QTextDocument* text = document()->textDocument();
    // Appended as a file's text: coloured where it is shown, parsed behind.
    CYRTextStorage* storage = m_EnterTextView()->getTextView()->syntaxTextStorage();
    const QTextCharFormat plain;
    QElapsedTimer clock;
    clock.start();
    while (load->next < load->records.size() && clock.elapsed() < kRtStepMs) {
        const QVariant& record = load->records.at(load->next);
        if (record.typeId() == QMetaType::Int) {
            load->lineBreak = CRtTextManager::LineBreak(record.toInt());
            storage->appendFileBreak(CRtTextManager::breakFormat(load->lineBreak));
        } else if (record.typeId() == QMetaType::QChar) {
            const QTextCharFormat own = CRtTextManager::ownLineSeparatorFormat();
            storage->appendFileText(QString(record.toChar()), &own);
        } else if (record.typeId() == QMetaType::QString) {
            // Joined lines are written back as "\n": only such breaks join.
            const bool join = load->joinLines && load->lineBreak == CRtTextManager::LineBreak::Lf;
            const QString all = record.toString();
            load->textOffset = storage->appendFileTextPiece(all, load->textOffset, kRtTextChunk, &plain, join);
            if (load->textOffset < all.size())
                continue;
        } else {
            const QVariantMap picture = record.toMap();
            CImageTextAttachment::Picture placeholder;
            placeholder.jpeg = picture.value(QStringLiteral("jpeg")).toByteArray();
            placeholder.size = picture.value(QStringLiteral("size")).toSize();
            CImageTextAttachment* attachment = CImageTextAttachment::attachmentOf(text);
            const QTextCharFormat format = attachment->addPicture(placeholder);
            storage->appendFileText(QString(QChar::ObjectReplacementCharacter), &format);
            load->toDecode.append({format.intProperty(CImageTextAttachment::kPictureIdProperty), placeholder.jpeg});
        }
        ++load->next;
        load->textOffset = 0;
    }
    decodePictures();
    if (load->next > 0 || load->textOffset > 0)
        m_EnterTextView()->getTextView()->verticalScrollBar()->setValue(0);
    if (load->next < load->records.size()) {
        platform::MainThread::after(this, 0, [this] { insertStep(); });
        return;
    }
    if (!load->readDone) {
        load->waiting = true;
        return;
    }
    load->textDone = true;
    storage->holdParse(false);
    m_EnterTextView()->getTextView()->moveCursor(QTextCursor::Start);
    emit textShown();
    finishIfDone();
}

void CEditFileRtController::decodePictures()
{
    const std::shared_ptr<RtLoad> load = m_Load;
    if (!load)
        return;
    const int serial = load->serial;
    for (const auto& [id, jpeg] : std::as_const(load->toDecode)) {
        ++load->decoding;
        std::weak_ptr<RtLoad> alive = load;
        platform::WorkQueue::shared().run(
            this,
            [jpeg = jpeg, alive]() -> std::optional<QImage> {
                // A page that went, or opened another file, needs no picture.
                if (alive.expired())
                    return std::nullopt;
                return QImage::fromData(jpeg);
            },
            [this, serial, id = id](std::optional<QImage> image) {
                if (image)
                    pictureDecoded(serial, id, *image);
            });
    }
    load->toDecode.clear();
}

void CEditFileRtController::pictureDecoded(int serial, int pictureId, const QImage& image)
{
    if (!m_Load || serial != m_LoadSerial || !document())
        return;
    --m_Load->decoding;
    if (image.isNull())
        m_Damaged = true;
    else
        CImageTextAttachment::attachmentOf(document()->textDocument())->setImage(pictureId, image);
    finishIfDone();
}

void CEditFileRtController::finishIfDone()
{
    if (!m_Load || !m_Load->textDone || m_Load->decoding > 0 || !document())
        return;
    m_Load.reset();
    m_EnterTextView()->getTextView()->reserveGutterForLines(0);
    document()->textDocument()->setUndoRedoEnabled(true);
    // A damaged file is never written back: what could not be read would go.
    document()->markLoaded(!m_Damaged);
    changeIsEdit();
    if (m_Damaged)
        CNotify::notifyWithOk(rtText("fileDamaged").arg(getTitleName()), nullptr);
}

void CEditFileRtController::gotoBackDoSomething()
{
    stopLoad();
    CEditFileController::gotoBackDoSomething();
}

// ---- a selection as a new note -----------------------------------------------------

bool CEditFileRtController::copyTheSelectStrs()
{
    CLineNumTextView* view = m_EnterTextView();
    const qint64 from = view->selectedLocation();
    const qint64 length = view->selectedLength();
    if (length <= 0 || !document()) {
        m_CopyRichText.clear();
        return false;
    }
    m_CopyRichText = CRtTextManager::saveAttrText(document()->textDocument(), int(from), int(from + length));
    return !m_CopyRichText.isEmpty();
}

void CEditFileRtController::doSaveTheSelectStrs()
{
    if (copyTheSelectStrs())
        doSaveTextToNewFile2();
}

void CEditFileRtController::doSaveTextToNewFile2()
{
    // A code block of a read-only note is saved as plain text.
    if (m_CopyRichText.isEmpty()) {
        CEditFileController::doSaveTextToNewFile2();
        return;
    }
    m_EnterTextView()->resignFirstResponder();
    const QString folder = m_IsEdit() ? getTitlePath() : CFunction::getSaveGroupPath(QStringLiteral("script"));
    const QString extension = QStringLiteral(".fwrt");
    CEffectManager::presentViewControllerEffect(
        GIAccordionViewControllerForCreateFile::createAccordionViewControllerForCreateFile(
            folder, createFileDelegate(), rtText("untitled") + extension, extension),
        this);
}

void CEditFileRtController::createFileWithFullPath(const QString& fullPath)
{
    if (m_CopyRichText.isEmpty()) {
        CEditFileController::createFileWithFullPath(fullPath);
        return;
    }
    // Nothing that is there is replaced; the selection stays for another name.
    const CFileOperation::Result written = CFileOperation::writeNewFile(fullPath, m_CopyRichText);
    if (!written.ok()) {
        CNotifyController::notify(CFileOperationNotice::noticeText(written));
        return;
    }
    m_CopyRichText.clear();
    if (m_IsEdit())
        chooseOneFullPath(fullPath, true);
    else
        CUseOpForPubFuncs::showEditFileRtController(true, fullPath, this);
}

// ---- pictures from image files ---------------------------------------------------

void CEditFileRtController::doInsertImage()
{
    if (!m_IsEdit() || !document() || !document()->isLoaded() || !document()->isWriteBackSafe())
        return;
    CPhpickImageBase::showPhpickImageBase(this, this);
}

void CEditFileRtController::picker(CPhpickImageBase*, const QStringList& didFinishPicking)
{
    for (const QString& path : didFinishPicking) {
        platform::WorkQueue::shared().run(
            this,
            [path] {
                QImageReader reader(path);
                reader.setAutoTransform(true);
                return reader.read();
            },
            [this, path](const QImage& image) {
                if (image.isNull())
                    CNotify::notifyWithOk(rtText("fileNotImage").arg(QFileInfo(path).fileName()), nullptr);
                else
                    insertImage(image);
            });
    }
}

void CEditFileRtController::insertImage(const QImage& image)
{
    if (!m_IsEdit() || !document() || !document()->isLoaded() || !document()->isWriteBackSafe() || image.isNull())
        return;
    CUITextViewHighlighting* view = m_EnterTextView()->getTextView();
    QTextCursor cursor = view->textCursor();
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // Encoded once here, so that saving does not encode it again.
    CRtTextManager::insertPicture(cursor, {image, CRtTextManager::jpegOf(image), image.size()});
    cursor.endEditBlock();
    cursor.clearSelection();
    view->setTextCursor(cursor);
    doChangeText();
}
