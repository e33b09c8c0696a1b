#pragma once
#include <QString>

class CUITextView;

// What a code text view tells its delegate (the autocompletion bar, which
// passes what it does not handle on to the line-numbered view). Every user
// edit is asked for first through shouldChangeTextInRange.
class CTextViewDelegate {
public:
    virtual ~CTextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(CUITextView*) { return true; }
    virtual bool textViewShouldEndEditing(CUITextView*) { return true; }
    virtual void textViewDidBeginEditing(CUITextView*) {}
    virtual void textViewDidEndEditing(CUITextView*) {}
    virtual bool textView_shouldChangeTextInRange_replacementText(CUITextView*, qint64 location, qint64 length,
                                                                  const QString& text)
    {
        return true;
    }
    virtual void textViewDidChange(CUITextView*) {}
    virtual void textViewDidChangeSelection(CUITextView*) {}
    virtual void scrollViewDidScroll(CUITextView*) {}
    virtual void scrollViewDidEndDecelerating(CUITextView*) {}
};
