#include "editor/screens/CFileTextLoad.h"

#include "editor/text/CCodeDocument.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "platform/core/MainThread.h"
#include "platform/core/TextScan.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {
// The most text one insertion of a stepped load carries.
constexpr qsizetype kTextPieceUnits = 128 * 1024;
} // namespace

CFileTextLoad::CFileTextLoad(QObject* parent) : QObject(parent) {}

CFileTextLoad::~CFileTextLoad()
{
    stop();
}

void CFileTextLoad::start(CLineNumTextView* view, CCodeDocument* document, const QString& text,
                          std::function<void()> done)
{
    stop();
    if (!view || !document)
        return;
    QTextDocument* textDocument = view->getTextView()->document();
    if (text.size() <= kTextAtOnceUnits) {
        // Loading is no edit the user could undo: the insertion records none.
        textDocument->setUndoRedoEnabled(false);
        view->setFileText(text);
        textDocument->setUndoRedoEnabled(true);
        if (done)
            done();
        return;
    }
    // Until the last step the text is not the file's: nothing may save it.
    if (document->isLoaded())
        document->beginLoad();
    view->setFileText(QString());
    m_View = view;
    m_Document = document;
    m_Text = text;
    m_Offset = 0;
    m_Done = std::move(done);
    m_Running = true;
    CYRTextView* textView = view->getTextView();
    CYRTextStorage* storage = textView->syntaxTextStorage();
    // New lines take the line end most lines have.
    storage->setLineEnd(CYRTextStorage::mostCommonLineEnd(text));
    // The gutter is as wide as the whole text needs before the first line,
    // the plain copy grows once, and the parse steps wait until all is in:
    // a worker parses the whole text meanwhile.
    textView->reserveGutterForLines(platform::TextScan::countNewlines(text) + 1);
    storage->reserveText(text.size());
    storage->holdParse(true);
    storage->parseFileTextOnWorker(text);
    // Loading is no edit the user could undo.
    textDocument->setUndoRedoEnabled(false);
    // Each piece would have the view measure its scroll range from the end
    // of the text, laying out the last paragraphs again (slow for the long
    // paragraphs of a line without spaces); until the last step the range
    // is counted in lines instead.
    m_CenterOnScroll = textView->centerOnScroll();
    textView->setCenterOnScroll(true);
    // The first piece goes in at once, so that the view shows the text's
    // start as soon as it shows at all; a whole step here would come on top
    // of the work of showing a new page in one turn of the event loop. The
    // next step comes with that page's first paint, before the loop reads
    // input again: one piece too.
    m_OnePieceSteps = 2;
    step(m_Serial);
}

void CFileTextLoad::step(int serial)
{
    if (!m_Running || serial != m_Serial)
        return;
    if (!m_View || !m_Document) {
        stop();
        return;
    }
    CYRTextView* view = m_View->getTextView();
    CYRTextStorage* storage = view->syntaxTextStorage();
    const qsizetype stepEnd = m_Offset + kTextStepUnits;
    QElapsedTimer clock;
    clock.start();
    // A text this long joins its lines into fewer paragraphs (pieces with
    // CR breaks keep a paragraph per line). The next piece goes in only
    // when one more as long as the last still fits in the step's time.
    qint64 pieceNs = 0;
    const bool onePiece = m_OnePieceSteps > 0;
    if (onePiece)
        --m_OnePieceSteps;
    do {
        const qint64 before = clock.nsecsElapsed();
        m_Offset = storage->appendFileTextPiece(m_Text, m_Offset, std::min(kTextPieceUnits, stepEnd - m_Offset),
                                                nullptr, true);
        pieceNs = clock.nsecsElapsed() - before;
    } while (!onePiece && m_Offset < m_Text.size() && m_Offset < stepEnd
             && clock.nsecsElapsed() + pieceNs < kTextStepMs * 1000000);
    if (m_Offset < m_Text.size()) {
        view->verticalScrollBar()->setValue(0);
        platform::MainThread::after(this, 0, [this, serial] { step(serial); });
        return;
    }
    std::function<void()> done = std::move(m_Done);
    release();
    view->moveCursor(QTextCursor::Start);
    if (done)
        done();
}

void CFileTextLoad::stop()
{
    if (m_Running)
        release();
}

// Ends the load: the view takes edits (once its document is loaded) and
// its parse goes on.
void CFileTextLoad::release()
{
    ++m_Serial;
    m_Running = false;
    m_Text = QString();
    m_Done = nullptr;
    if (!m_View)
        return;
    CYRTextView* view = m_View->getTextView();
    view->reserveGutterForLines(0);
    view->syntaxTextStorage()->holdParse(false);
    view->document()->setUndoRedoEnabled(true);
    view->setCenterOnScroll(m_CenterOnScroll);
    m_View = nullptr;
    m_Document = nullptr;
}
