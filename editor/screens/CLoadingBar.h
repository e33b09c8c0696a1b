#pragma once

class QProgressBar;
class QWidget;

// The thin bar an editor page shows under its top bar while a file goes
// into its view: the same sign in the tab editor and the single-file page.
class CLoadingBar {
public:
    // Hidden until show; two points high, in the skin's colours.
    static QProgressBar* create(QWidget* parent);
    static void applyColors(QProgressBar* bar);
    // Shows the bar over its siblings at percent.
    static void show(QProgressBar* bar, int percent);
};
