#pragma once
#include <QString>

// What a key of the code-key row calls on its row.
class KOSwipeButtonBaseDelegate {
public:
    virtual ~KOSwipeButtonBaseDelegate() = default;
    // A cursor-key drag moved by (dx, dy) from where it began (begin minus
    // current point, whole points).
    virtual void trackPointMovedX(int x, int Y, bool selecting) = 0;
    virtual void trackPointStarted() = 0;
    virtual void insertText(const QString& text) = 0;
};
