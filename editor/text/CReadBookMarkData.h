#pragma once
#include "platform/core/TextRange.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The editor's memory across launches, in bookmarkdata.plist: the reading
// position of the last 15 titles and the files to reopen in tabs.
class CReadBookMarkData {
public:
    static constexpr int kMaxTitles = 15;

    static CReadBookMarkData* getReadBookMarkData();
    static void addOneBookMarkData(const QString& title, const platform::TextRange& range);
    static platform::TextRange getOneFileRange(const QString& title);
    static void setNeedAutoOpenPath(const QStringList& paths);
    static QStringList getNeedAutoOpenPath();
    // Drops the instance so the next use reads the file again, once the
    // saves asked have landed (tests).
    static void resetForTesting();
    // Until every save asked has been written (tests; the app waits as it quits).
    static void waitForSaves();

    // Writes the file off the calling thread, in the order asked
    // (platform::FileWriteQueue).
    void save();
    void load();

    const QMap<QString, QString>& bookMarkDatas() const { return m_BookMarkDatas; }
    const QStringList& bookMarkDataKeys() const { return m_BookMarkDataKeys; }
    const QStringList& needAutoOpenFiles() const { return m_NeedAutoOpenFiles; }

private:
    CReadBookMarkData() = default;

    QMap<QString, QString> m_BookMarkDatas;
    QStringList m_BookMarkDataKeys;
    QStringList m_NeedAutoOpenFiles;
};
