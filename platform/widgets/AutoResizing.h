#pragma once
class QWidget;

namespace platform {

// How a view follows a change of its parent's size: the flexible parts
// (margins, width, height) share the change in proportion to their sizes;
// the fixed parts keep theirs.
class AutoResizing {
public:
    enum Mask {
        None = 0,
        FlexibleLeftMargin = 1,
        FlexibleWidth = 2,
        FlexibleRightMargin = 4,
        FlexibleTopMargin = 8,
        FlexibleHeight = 16,
        FlexibleBottomMargin = 32,
        FlexibleAll = 63,
    };

    // Sets the view's mask; it takes effect at the next resize of the
    // parent (the parent the view has then, also after a re-parenting): at
    // once while the parent is shown, else when it is shown.
    static void setMask(QWidget* view, int mask);
    static int mask(const QWidget* view);
};

} // namespace platform
