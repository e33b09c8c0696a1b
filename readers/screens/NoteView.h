#pragma once
#include <QPlainTextEdit>

// A text view drawn like ruled writing paper: white, a bold serif font, and
// faint lines at every line of text down to the bottom of the view, 10
// points short of both sides.
class NoteView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteView(QWidget* parent = nullptr);
    // The y of each ruled line in the viewport, for the current scroll.
    QList<qreal> ruleLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
