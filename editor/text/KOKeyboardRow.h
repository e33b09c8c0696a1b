#pragma once
#include "editor/text/CUITextView.h"
#include "editor/text/KOKeyboardRawConDelegate.h"
#include "editor/text/KOSwipeButtonBaseDelegate.h"
#include "editor/text/KOSwipeButtonForLabels.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

// The code-key row: a strip of swipe keys over the keyboard of a code text
// view (type 1: command key, four character keys, cursor key, five
// character keys) or of a single-line field (type 2: nine character keys).
// Every key goes through the same edit path as typing.
class KOKeyboardRow : public QScrollArea, public KOSwipeButtonBaseDelegate {
    Q_OBJECT
public:
    // One entry of a row description.
    struct Key {
        enum Kind { Label, Cursor, Image, None } kind = None;
        KOSwipeButtonForLabels::Group group; // Label
        QStringList symbols;                 // Image
        QStringList imageNames;              // Image
    };
    using Group = KOSwipeButtonForLabels::Group;

    // The command symbols a key may send.
    static const QString kKeyEdit, kUndo, kRedo, kTab, kHide, kNothing, kLastValue, kNextValue;
    static const QString kLeft, kRight, kUp, kDown;
    static constexpr char kKeyGroupsFile[] = "ko_keyboard_keys.plist";
    // The height of a phone's keys.
    static constexpr int kPhoneKeyHeight = 52;

    // Builds a row for a text view (type 1) or single-line field (type 2)
    // and attaches it: at the bottom of a text view's input accessory area,
    // else as the field's accessory view. Answers the row.
    static KOKeyboardRow* applyToSomeView(QWidget* view, const QList<Key>& keys, int type, qint64 keynum,
                                          KOKeyboardRawConDelegate* delegate);
    static KOKeyboardRow* applyToTextViewForEditCode(CUITextView* textView, KOKeyboardRawConDelegate* delegate = nullptr);
    static KOKeyboardRow* applyToTextFieldForEditCode(QLineEdit* textField);
    // The shared key groups: nine groups of up to five strings, loaded once
    // from the key-group file; the built-in groups stand in when the file
    // is missing, empty or not nine groups of at most five strings.
    static QList<Group>& getTheNormalKeys();
    static void clearTheNormalKeys();
    static QList<QStringList> builtInKeys();
    // Builds a fresh row for the same view (and delegate) and removes the
    // old one. Answers the new row.
    static KOKeyboardRow* reCreateKoKeyboardRow(KOKeyboardRow* row);
    // The rows attached to a text view's accessory area or to a field.
    static QList<KOKeyboardRow*> rowsOf(QWidget* view);

    // Key width and gap for n keys in a row `width` points wide.
    static void keyWidthAndGap(int width, qint64 n, int* keyWidth, double* gap);

    void changeTextOrBackColor();
    void refreshKeysForLabels();
    void changeSubViewFrame();
    void layoutSubviews();
    // Inserts one text, pairing brackets and quotes as typing does.
    void doInsertAndSomeOther(const QString& text);

    // Key delegate.
    void insertText(const QString& text) override;
    void trackPointStarted() override;
    void trackPointMovedX(int x, int Y, bool selecting) override;

    int iType() const { return m_IType; }
    int viewWidth() const { return m_ViewWidth; }
    CUITextView* textView() const { return m_TextView; }
    QLineEdit* textField() const { return m_TextField; }
    qint64 keynum() const { return m_Keynum; }
    KOKeyboardRawConDelegate* koKeybardRawConDelegate() const;
    QList<QWidget*> keys() const;
    QWidget* contentView() const { return m_Content; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KOKeyboardRow(int width, int height, QWidget* parent = nullptr);
    void setRawConDelegate(KOKeyboardRawConDelegate* delegate);
    void insertIntoView(const QString& text);

    int m_IType = 0;
    int m_ViewWidth = 0;
    QPointer<CUITextView> m_TextView;
    QPointer<QLineEdit> m_TextField;
    qint64 m_Keynum = 0;
    KOKeyboardRawConDelegate* m_KoKeybardRawConDelegate = nullptr;
    QPointer<QObject> m_DelegateGuard;
    bool m_DelegateIsObject = false;
    // The drag's start: the caret position, its rectangle recomputed on each
    // move so that a scroll during the drag does not shift it.
    int m_StartPosition = 0;
    QWidget* m_Content = nullptr;
};
