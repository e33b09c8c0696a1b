#pragma once
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class QLabel;
class QTextBlock;
class QTextCursor;
class QVBoxLayout;
class CTextViewDelegate;

// The base of the code text views: a plain-text view whose every user edit
// (keys, input method, paste, drop, cut, delete) goes through one
// should-change function (userChange) that asks the delegate first; a grey
// inline completion hint after the caret; and an input accessory area that
// holds the completion bar and the code-key row.
class CUITextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CUITextView(QWidget* parent = nullptr);
    ~CUITextView() override;

    void setDelegate(CTextViewDelegate* delegate) { m_Delegate = delegate; }
    CTextViewDelegate* delegate() const { return m_Delegate; }
    void setTheUseDelegate(QObject* object) { m_TheUseDelegate = object; }
    QObject* theUseDelegate() const { return m_TheUseDelegate; }

    // The one path of every user edit: asks the delegate, then applies it
    // (joining the undo history) and reports the change. Answers whether
    // the change was applied as asked.
    bool userChange(qint64 location, qint64 length, const QString& text);
    // Replaces a range as typing would (undo history, caret after the text)
    // and reports the change; used by the typing rules and completion.
    void replaceRange_withText(qint64 location, qint64 length, const QString& text);
    // How the text of a user edit goes in at the cursor, over its selection
    // (by default as the document takes it: a U+2028 or U+2029 is a break).
    using TextInserter = std::function<void(QTextCursor&, const QString&)>;
    void setTextInserter(TextInserter inserter) { m_TextInserter = std::move(inserter); }
    // Changes the text (now `before`) to `after` in one step of the undo
    // history, replacing in each line that differs only what differs:
    // pictures and formats elsewhere stay. Reports the change.
    void replaceChangedLines(const QString& before, const QString& after);
    // The line of the paragraph's layout (joined lines included) that holds
    // the position, counted from the paragraph's first.
    static int lineInParagraph(const QTextBlock& block, int positionInBlock);

    qint64 selectedLocation() const;
    qint64 selectedLength() const;
    void setSelectedRange(qint64 location, qint64 length);
    QString text() const { return plainText(); }
    // The whole text with "\n" between paragraphs (cheap in the code view).
    virtual QString plainText() const { return toPlainText(); }

    // Inline completion hint: the rest of the word before the caret, shown
    // a moment after it is set. It belongs to the caret position `at` with
    // `word` before it; any caret move withdraws it.
    QRect autocompleteRectForBounds() const;
    void updateAutocompleteLabel();
    void setAutocompleteString(const QString& text);
    void setAutocompleteString(const QString& text, qint64 at, const QString& word);
    void showAutocompleteString();
    QString getAutoCompleteString() const { return m_AutocompleteString; }
    // A hint is on screen.
    bool isAutocompleteHintShown() const;
    // The hint still belongs where the caret is: no selection, the caret
    // where the hint was made and the same word before it.
    bool isAutocompleteHintAtCaret() const;
    // Whether the text right before `at` is `word`.
    bool hasTextBefore(qint64 at, const QString& word) const;
    static bool autocompleteCheckBeginChar(QChar c) { return c == QLatin1Char('_'); }

    // Colouring hooks; the code text view gives them their work.
    virtual void changeLineTextFont(const QFont& font);
    virtual void changeAttributedString(bool flag, const QFont* font);
    virtual void doAllTextRefresh();
    virtual QStringList returnNeedMoreSpaceCharacts() const { return {}; }

    // Input accessory area: position 0 adds at the top, 1 at the bottom.
    QWidget* inputAccessoryView() const { return m_InputAccessoryView; }
    void appendToInputAccessoryView(int position, QWidget* view);
    void hiddeenInputAccessView();
    void showInputAccessView();
    bool isInputAccessViewHidden() const { return m_AccessViewCopy != nullptr; }
    // The area shows, as it would above a keyboard, only while the view is
    // editable and has the keyboard (focus; a switch to another window or a
    // popup menu keeps it).
    bool hasKeyboard() const { return m_HasKeyboard; }
    void refreshInputAccessoryView();

    // While held, the keys that would edit the text or move the caret (and
    // what an input method commits) wait while the view is read-only (its
    // text still going in); applyHeldKeys puts them through in order once
    // it takes edits and answers how many there were.
    void holdKeys() { m_HoldsKeys = true; }
    int applyHeldKeys();
    void dropHeldKeys();
    bool hasHeldKeys() const { return !m_HeldKeys.empty(); }

    void cutToClipboard();
    void deleteSelection();
    // The caret's line from the caret on (a selection goes instead).
    void deleteToEndOfLine();

signals:
    void textViewDidChange();
    void textViewDidChangeSelection();
    void didScroll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void doInit();
    void setupAutocompleteTextView();
    bool deleteByMove(int moveOperation, bool forward);
    // Whether the key edits the text or moves the caret in an editable view.
    static bool editsOrMoves(QKeyEvent* event);

    QPointer<QLabel> m_AutoComplateLabel;
    QString m_AutocompleteString;
    qint64 m_AutocompleteAt = -1;
    QString m_AutocompleteWord;
    QPointer<QObject> m_TheUseDelegate;
    TextInserter m_TextInserter;
    CTextViewDelegate* m_Delegate = nullptr;
    QPointer<QWidget> m_InputAccessoryView;
    QVBoxLayout* m_AccessLayout = nullptr;
    QWidget* m_AccessViewCopy = nullptr;
    bool m_HasKeyboard = false;
    bool m_HoldsKeys = false;
    std::vector<std::unique_ptr<QEvent>> m_HeldKeys;
};
