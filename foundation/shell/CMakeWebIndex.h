#pragma once
#include <QString>

// Writes the product web site's app index pages from "appset.plist": one
// table row per app (icon, name linked to its store page, description).
// Nothing in the app calls it; the site is built with it.
class CMakeWebIndex {
public:
    // "myproductscn.html" and "myproductsen.html" in the folder; false when
    // the page cannot be written.
    static bool makeChine(const QString& outputFolder);
    static bool makeEnglish(const QString& outputFolder);
    static QString getBegin();
    static QString getEnBegin();
    static QString getEnd();
    static QString getEnEnd();
    // The page of one language (true: Chinese).
    static QString pageHtml(bool chinese);
};
