/*
 * Turns the bookmark list into compact JSON and back, and keeps it in the user defaults.
 * saveStored replaces the whole stored list with the result of archive, and loadStored reads the
 * same key through unarchive. To add one bookmark, a caller therefore loads the list, changes it
 * and saves it in full.
 */
#include "readers/screens/BookmarkObject.h"

#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString BookmarkObject::storeKey()
{
    return QStringLiteral("bookmarks");
}

QByteArray BookmarkObject::archive(const QList<BookmarkObject>& list)
{
    QJsonArray records;
    for (const BookmarkObject& b : list) {
        QJsonObject record;
        record.insert(QStringLiteral("name"), b.name());
        record.insert(QStringLiteral("url"), b.url().isEmpty() ? QString() : b.url().toString(QUrl::FullyEncoded));
        records.append(record);
    }
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

QList<BookmarkObject> BookmarkObject::unarchive(const QByteArray& data)
{
    QList<BookmarkObject> list;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Empty data is a parse error too, so it also ends here with an empty list.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return list;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            continue;
        const QJsonObject record = v.toObject();
        // A missing name or url reads as an empty string, so such a record still becomes a
        // bookmark.
        const QString url = record.value(QStringLiteral("url")).toString();
        list.append(BookmarkObject(record.value(QStringLiteral("name")).toString(),
                                   url.isEmpty() ? QUrl() : QUrl(url, QUrl::StrictMode)));
    }
    return list;
}

QList<BookmarkObject> BookmarkObject::loadStored()
{
    return unarchive(platform::UserDefaults::standard().value(storeKey()).toByteArray());
}

void BookmarkObject::saveStored(const QList<BookmarkObject>& list)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setValue(storeKey(), archive(list));
    defaults.synchronize();
}
