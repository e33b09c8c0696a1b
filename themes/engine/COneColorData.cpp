/*
 * Builds and reads theme records, in which ";;" parts the record and ";" parts the theme string
 * inside it. A page is first cut into records, and each goes through generalOneColorData(), which
 * leaves the theme string to COneThemeData and gives null if that refuses it. The built-in themes
 * take the opposite way: a table row is expanded to a full theme string and joined by
 * recordText(), so they can be read by the same code as any other record.
 */
#include "themes/engine/COneColorData.h"

#include "platform/core/Device.h"

#include <QStringList>

#include <algorithm>

namespace {

// The font the built-in themes name; a desktop lacks it, so they apply in
// the system font.
constexpr char kBuiltInThemeFont[] = ".HelveticaNeueInterface-Regular";

// Holds just what differs between the built-in themes; fonts, sizes, shadow, colouring switch and
// line spacing are filled in by builtInThemeRecord(). Colours are "r,g,b" texts that go into the
// theme string unchanged.
struct BuiltInThemeRow {
    const char* name;
    const char* back;
    const char* text;
    const char* edge;
    int statusBar;
    const char* keyWord;
    const char* object;
    const char* digiter;
    const char* string;
    const char* comments;
    const char* time;
};

// A row's position gives its id: id 1 is the first row. Reordering changes what an id means, and a
// further row also needs the limit of 5 raised in both methods below.
const BuiltInThemeRow kBuiltInThemeRows[] = {
    {"Sky", "129,203,241", "1,1,1", "0,122,255", 0, "0,0,255", "255,255,0", "255,0,0", "185,255,157", "255,0,255",
     "2014-12-17 14:34:10"},
    {"Deep Sea", "0,43,54", "131,148,150", "108,113,196", 1, "38,139,210", "181,137,0", "220,50,47", "113,153,0",
     "255,43,252", "2014-11-30 21:35:46"},
    {"Midnight", "20,20,20", "180,185,185", "108,113,196", 1, "38,139,210", "255,165,0", "255,105,108", "113,153,0",
     "255,43,252", "2014-12-17 10:02:27"},
    {"Pale Grey", "230,230,230", "20,20,20", "64,65,196", 0, "0,0,205", "255,90,0", "255,20,147", "113,153,0",
     "255,43,252", "2014-12-17 10:13:05"},
    {"默认主题(default)", "255,255,255", "32,32,32", "0,122,255", 0, "0,122,255", "255,90,0", "255,20,147",
     "113,153,0", "197,193,190", "2014-12-17 14:34:10"},
};

} // namespace

// The single ";" of the theme string survive the split by ";;". An empty field inside it would
// form ";;" itself, which raises the part count and makes the record null. The time may be empty.
std::unique_ptr<COneColorData> COneColorData::generalOneColorData(const QString& text)
{
    if (text.isEmpty())
        return nullptr;
    const QStringList parts = text.split(QStringLiteral(";;"));
    if (parts.size() != 4 || parts[1].isEmpty() || parts[2].isEmpty())
        return nullptr;
    std::unique_ptr<COneThemeData> theme = COneThemeData::createOneThemeData(parts[2]);
    if (!theme)
        return nullptr;
    auto d = std::make_unique<COneColorData>();
    d->theId = static_cast<int>(std::clamp<long long>(COneThemeData::leadingInteger(parts[0]), INT32_MIN, INT32_MAX));
    // The texts are kept as received while the parsed theme holds corrected values: a font size of
    // 900 stays in `allDatas` and `color`, but is 72 in `oneThemeData`.
    d->allDatas = text;
    d->name = parts[1];
    d->color = parts[2];
    d->time = parts[3];
    d->oneThemeData = std::move(theme);
    return d;
}

// An empty body also gives an empty list, but with `isLastPage` false, so the caller can tell it
// from the end of the pages.
QList<std::shared_ptr<COneColorData>> COneColorData::recordsOfThemePage(const QString& body, bool* isLastPage)
{
    QList<std::shared_ptr<COneColorData>> out;
    const bool last = body == QStringLiteral("无数据");
    if (isLastPage)
        *isLastPage = last;
    if (last || body.isEmpty())
        return out;
    // The longer separator has to be split first, because ";;;" contains ";;".
    for (const QString& piece : body.split(QStringLiteral(";;;")))
        if (std::unique_ptr<COneColorData> d = generalOneColorData(piece))
            out.append(std::shared_ptr<COneColorData>(std::move(d)));
    return out;
}

// Nothing is escaped: a name with ";;" in it gives more than four parts, which
// generalOneColorData() refuses.
QString COneColorData::recordText(int theId, const QString& name, const QString& themeString, const QString& time)
{
    return QString::number(theId) + QStringLiteral(";;") + name + QStringLiteral(";;") + themeString +
           QStringLiteral(";;") + time;
}

// An id outside 1 to 5 gives an empty text, which generalOneColorData() turns into null. For id 2
// on a phone the text begins "2;;Deep Sea;;", then come the font, 17 and "0,43,54".
QString COneColorData::builtInThemeRecord(int theId, bool isPad)
{
    if (theId < 1 || theId > 5)
        return {};
    const BuiltInThemeRow& r = kBuiltInThemeRows[theId - 1];
    const QString font = QString::fromLatin1(kBuiltInThemeFont);
    // The order must match the field indices that COneThemeData::createOneThemeData() reads, 16 in
    // all; a missing entry would make every built-in record unreadable.
    const QStringList f = {font,
                           QString::number(isPad ? 22 : 17),
                           QString::fromLatin1(r.back),
                           QString::fromLatin1(r.text),
                           QString::fromLatin1(r.edge),
                           QStringLiteral("0"),
                           QString::number(r.statusBar),
                           font,
                           QString::number(isPad ? 18 : 15),
                           QString::fromLatin1(r.keyWord),
                           QString::fromLatin1(r.object),
                           QString::fromLatin1(r.digiter),
                           QString::fromLatin1(r.string),
                           QString::fromLatin1(r.comments),
                           QStringLiteral("1"),
                           QStringLiteral("0")};
    return recordText(theId, QString::fromUtf8(r.name), f.join(QLatin1Char(';')), QString::fromLatin1(r.time));
}

// The device is asked on each call, and the record with id n stands at index n - 1.
QStringList COneColorData::builtInThemeRecords()
{
    QStringList out;
    for (int id = 1; id <= 5; ++id)
        out << builtInThemeRecord(id, platform::Device::isPad());
    return out;
}
