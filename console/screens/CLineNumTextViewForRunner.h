#pragma once
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextView.h"

#include <QElapsedTimer>
#include <QHash>

class QTextBlock;

class CUseTextPopBase;

// A line-numbered view that shows a run's output and takes its input: the
// text before the runner's prompt boundary is output and is never edited,
// and a typed line goes to the waiting run, whole, when it ends in a newline.
class CLineNumTextViewForRunner : public CLineNumTextView {
    Q_OBJECT
public:
    // The output kept: once there is more, the oldest paragraphs make way,
    // down to 3/4 of the lines (7/8 of the units), for a line telling how
    // many lines went.
    // Parser units (the colouring's tokens) cost far more than characters:
    // dense output is bounded by them.
    static constexpr qint64 kMaxLines = 200000;
    static constexpr qint64 kMaxUnits = 16 * 1024 * 1024; // 32 MiB of text
    static constexpr qint64 kMaxTokens = 1024 * 1024;
    static constexpr qint64 kKeptLines = kMaxLines / 4 * 3;
    static constexpr qint64 kKeptUnits = kMaxUnits / 8 * 7;
    // Past this many units the gutter is as wide as kMaxLines needs.
    static constexpr qint64 kGutterAheadUnits = kMaxUnits / 256;

    // The text length in UTF-16 units, without copying the text.
    qint64 textLength() const;
    // Appends output at the end of the text (no undo, no caret move).
    void appendOutput(const QString& text);
    // Decoded pixels the output's pictures may hold together: sixteen of the
    // largest a run keeps (2048 px square), or some 200 photos of 640×480.
    static constexpr qint64 kMaxPictureBytes = qint64(256) * 1024 * 1024;

    // Appends a picture, scaled to fit the view, at the end of the text; laid
    // out at size when given (the image may be a smaller copy). False, with
    // nothing appended, when the pictures shown would pass the budget with it.
    bool appendPicture(const QImage& image, QSize size = QSize());
    // The pictures the text holds, and their decoded bytes.
    int pictureCount() const { return int(m_PictureBytes.size()); }
    qint64 pictureBytes() const { return m_PictureBytesTotal; }
    void setPictureBudgetForTesting(qint64 bytes) { m_PictureBudget = bytes; }
    // Removes the whole text and gives its memory back.
    void clearText();
    // Drops all the output for the line telling how many lines went, counting
    // passedOverLines more (output that was never shown); a line typed after
    // the prompt stays.
    void dropAllOutput(qint64 passedOverLines);
    // Lines dropped from the start since the text was last cleared.
    qint64 droppedLines() const { return m_DroppedLines; }
    // Output is left for later turns (true) or all shown (false).
    void setOutputWaiting(bool waiting);
    void scrollToEnd();
    // Scrolls to the end once this turn of the event loop is over: output
    // shown in several pieces in one turn lays the end out once.
    void scrollToEndSoon();

    bool isChangeReturnSpace() override { return false; }
    QStringList returnNeedMoreSpaceCharacts() override { return {}; }
    bool isAutoComplate() override { return false; }
    bool textView_shouldChangeTextInRange_replacementText(CUITextView* view, qint64 location, qint64 length,
                                                          const QString& text) override;
    void textViewDidChange(CUITextView* view) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The runner the view is bound to, asked at each use (null before it
    // exists).
    using RunnerQuery = CUseTextPopBase* (*)();
    CLineNumTextViewForRunner(QWidget* parent, RunnerQuery runner);
    ~CLineNumTextViewForRunner() override;

private:
    qint64 runnerBoundary() const;
    bool runnerArmed() const;
    void dropOldestOutput();
    void replaceStartByMarker(qint64 end, qint64 droppedLines, int shownLines);
    void forgetPicturesBefore(const QTextBlock& end);
    void fitPicturesToView();
    void giveMemoryBackWhenQuiet(int ms);
    // Keeps freed pages in the heap for the next large blocks of the text
    // (or lets them go).
    void holdFreedPages(bool hold);

    const RunnerQuery m_Runner;
    qint64 m_DroppedLines = 0;
    // Decoded bytes of each picture in the text, by its id.
    QHash<int, qint64> m_PictureBytes;
    qint64 m_PictureBytesTotal = 0;
    qint64 m_PictureBudget = kMaxPictureBytes;
    QElapsedTimer m_SinceOutput;
    bool m_ScrollToEndPending = false;
    bool m_GutterAhead = false;
    bool m_HoldsFreedPages = false;
    bool m_HeapRoomKept = false;
    // Set by a scroll to the end; a reader's scroll or key decides it anew.
    bool m_FollowEnd = false;
    bool m_FollowEndPending = false;
};
