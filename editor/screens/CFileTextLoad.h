#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CCodeDocument;
class CLineNumTextView;

// Puts a file's text into a code view. A short text goes in at once; a
// longer one goes in over several turns of the event loop, its lines
// sharing paragraphs, while a worker parses it whole. Until the last step
// the document is not loaded (read-only, never saved), the insertion is no
// edit to undo, and the parse waits. Destroying the load or starting
// another stops it where it is.
class CFileTextLoad : public QObject {
    Q_OBJECT
public:
    // A text longer than this goes in by steps; each step takes about
    // kTextStepMs at most (at least one piece) and kTextStepUnits. A shorter
    // one goes in at once (about 15 ms on a quiet machine).
    static constexpr qsizetype kTextAtOnceUnits = 256 * 1024;
    static constexpr qsizetype kTextStepUnits = 1024 * 1024;
    static constexpr qint64 kTextStepMs = 25;

    explicit CFileTextLoad(QObject* parent = nullptr);
    ~CFileTextLoad() override;

    // Puts the text into the view of the document; done runs once the
    // whole text is in (at once for a short text), not when stopped. The
    // document is left for done to mark loaded.
    void start(CLineNumTextView* view, CCodeDocument* document, const QString& text, std::function<void()> done);
    // Ends a load where it is (what is in the view stays unloaded).
    void stop();
    bool isRunning() const { return m_Running; }

private:
    void step(int serial);
    void release();

    QPointer<CLineNumTextView> m_View;
    QPointer<CCodeDocument> m_Document;
    QString m_Text;
    qsizetype m_Offset = 0;
    std::function<void()> m_Done;
    bool m_Running = false;
    bool m_CenterOnScroll = false; // the view's own, while the load counts its range in lines
    int m_Serial = 0;
    int m_OnePieceSteps = 0; // the next steps that put in one piece each
};
