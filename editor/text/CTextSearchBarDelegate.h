#pragma once

class CTextSearchBar;
class CYRTextViewForSearch;

// What a search bar asks of the screen it searches.
class CTextSearchBarDelegate {
public:
    virtual ~CTextSearchBarDelegate() = default;
    // The text view searched now; null when there is none.
    virtual CYRTextViewForSearch* searchBarTextView(CTextSearchBar* bar) = 0;
    // Whether the text may be replaced now.
    virtual bool searchBarMayReplace(CTextSearchBar*) { return true; }
    // A match (all: every match) was replaced.
    virtual void searchBarDidReplace(CTextSearchBar*, bool all) {}
};
