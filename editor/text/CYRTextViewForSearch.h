#pragma once
#include "editor/text/CUITextView.h"

#include <QRegularExpression>
#include <vector>

// The level of the code text view that finds every match of a search text,
// highlights them behind the characters (only the visible ones are
// painted), marks the current match, moves between matches and replaces
// one or all of them. The search text is always literal; the match-type and
// ignore-case settings decide word boundaries (Unicode) and case.
class CYRTextViewForSearch : public CUITextView {
    Q_OBJECT
public:
    using Range = std::pair<qint64, qint64>; // location, length
    static constexpr qint64 kNotFound = -1;

    explicit CYRTextViewForSearch(QWidget* parent = nullptr);

    // The pattern of a search text for the current match type, and the options.
    static QString changePattern(const QString& text);
    static QString changePattern(const QString& text, int matchType);
    static QRegularExpression::PatternOptions changeOptions();
    static QRegularExpression::PatternOptions changeOptions(bool ignoreCase);

    void doSearchAndInitAllDatas();
    void movePrimaryToSecondHighlights();
    void initializeHighlights();
    void setPrimaryHighlightAtRange(Range range);
    void resetSearch();
    bool scrollToString(const QString& text, QRegularExpression::PatternOptions options);
    bool scrollToString(const QString& text, QRegularExpression::PatternOptions options, Range range);
    bool scrollToMatch(const QString& pattern, QRegularExpression::PatternOptions options, Range range);
    bool startSearch(const QString& text);
    void checkAndDoReSearch(const QString& text);
    void clearSearch();
    void checkAndStartSearch(const QString& text);
    bool replaceOnePrimaryStringWithStr(const QString& text);
    bool replaceAllString(const QString& search, const QString& withStr);
    void gotoNext();
    void gotoPrivate();
    bool hasNextSearchResult() const;
    void scrollRangeToVisible(Range range, bool consideringInsets);
    Range visibleRangeConsideringInsets(bool consideringInsets) const;

    // The rectangles of a text range in viewport coordinates, one per line
    // (empty ones skipped).
    std::vector<QRectF> rectsForRange(Range range) const;
    // Expands a replacement template for a match: "$n" is group n, a
    // backslash takes the next character literally.
    static QString expandTemplate(const QString& templ, const QRegularExpressionMatch& match);

    bool isSearching() const { return m_IsSearch; }
    const std::vector<Range>& sortedRanges() const { return m_SortedRanges; }
    Range primaryRange() const { return m_RangeOfPrimaryHighlight; }
    const QRegularExpression& regex() const { return m_Regex; }
    void setRegex(const QRegularExpression& regex) { m_Regex = regex; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Paints highlights behind the text of [from, to) (the visible part).
    virtual void paintHighlights(QPainter& painter, qint64 from, qint64 to);
    void fillRange(QPainter& painter, Range range, const QColor& color);

private:
    bool m_IsSearch = false;
    std::vector<Range> m_SortedRanges;
    QRegularExpression m_Regex;
    bool m_HasPattern = false;
    Range m_SearchRange{0, 0};
    Range m_RangeOfPrimaryHighlight{kNotFound, 0};
};
