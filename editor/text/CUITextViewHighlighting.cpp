/*
 * Replaces the empty default list of CUITextView with a single colon.
 */
#include "editor/text/CUITextViewHighlighting.h"

CUITextViewHighlighting::CUITextViewHighlighting(QWidget* parent) : CYRTextView(parent) {}

QStringList CUITextViewHighlighting::returnNeedMoreSpaceCharacts() const
{
    return {QStringLiteral(":")};
}
