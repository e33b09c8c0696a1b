#pragma once
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

class QWebEnginePage;

// Saves a web page as PDF. The file is written beside the destination
// under a temporary name and takes its place only when complete; `done`
// says whether it did.
class CWebToPdf {
public:
    // Page size and margins in points (top, left, bottom, right as the
    // margins' top, left, bottom, right).
    static void webToPdf(QWebEnginePage* page, const QString& fullPath, const QMarginsF& edgeInsert,
                         const QSizeF& size, std::function<void(bool)> done);
    // A4 (595 x 842) with margins 10 top and bottom, 5 left and right.
    static void webToPdfNormal(QWebEnginePage* page, const QString& fullPath, std::function<void(bool)> done);
    // "<title>.pdf", with what a file name cannot hold made "_".
    static QString fileNameForTitle(const QString& title);
};
