#pragma once
#include "themes/engine/COneThemeData.h"

#include <QList>
#include <QString>

#include <memory>

// A theme record: identifier, display name, theme string and time joined by
// ";;". It is what the used-theme list keeps and what the theme server sends,
// several to a page joined by ";;;".
class COneColorData {
public:
    // Null for an empty text, a part count other than four, an empty name or
    // theme string, or a theme string that does not read.
    static std::unique_ptr<COneColorData> generalOneColorData(const QString& text);

    // The records of a theme page, skipping pieces that do not read. The
    // body "无数据" means there are no more pages (`isLastPage`).
    static QList<std::shared_ptr<COneColorData>> recordsOfThemePage(const QString& body, bool* isLastPage = nullptr);

    // The record text of these parts.
    static QString recordText(int theId, const QString& name, const QString& themeString, const QString& time);

    // The five built-in records of the current device (ids 1 to 5).
    static QStringList builtInThemeRecords();
    // The built-in record `theId` (1 to 5) of a pad or a phone.
    static QString builtInThemeRecord(int theId, bool isPad);

    int theId = 0;
    QString allDatas;
    QString name;
    QString color;
    QString time;
    std::shared_ptr<COneThemeData> oneThemeData;
};
