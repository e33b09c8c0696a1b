// Theme strings and records: the input, as UTF-8 text, is read as a theme
// string, a theme record, a page of records from the theme server and the
// list of used themes (one record a line). A theme string that reads gives
// one that reads to itself.
#include "fuzz/FuzzEngineGui.h"
#include "platform/core/PropertyList.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"
#include "themes/engine/CUsedThemeDatas.h"

#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

namespace {

void checkThemeString(const QString& text)
{
    const std::unique_ptr<COneThemeData> theme = COneThemeData::createOneThemeData(text);
    if (!theme)
        return;
    const QString written = theme->themeString();
    const std::unique_ptr<COneThemeData> again = COneThemeData::createOneThemeData(written);
    if (!again || again->themeString() != written)
        fuzzsupport::fail("a theme string written from one read does not read back to itself");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startEngineGui();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkThemeString(text);
    COneColorData::generalOneColorData(text);
    bool last = false;
    for (const std::shared_ptr<COneColorData>& record : COneColorData::recordsOfThemePage(text, &last))
        checkThemeString(record->color);

    QVariantList records;
    for (const QString& line : text.split(QLatin1Char('\n')))
        records.append(line);
    const QString file = CUsedThemeDatas::filePath();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A list that would not read back as itself (control characters an XML
    // property list cannot hold) is refused whole by the writer.
    if (!platform::PropertyList::writeFile(records, file)) {
        for (const QString& line : text.split(QLatin1Char('\n')))
            for (const QChar c : line)
                if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                    return 0;
        fuzzsupport::fail("the list of used themes could not be written");
    }
    CUsedThemeDatas::clearUsedThemeDatas();
    for (const QString& record : CUsedThemeDatas::allUsedThemes()) {
        const QStringList parts = record.split(QStringLiteral(";;"));
        if (parts.size() == 4)
            CUsedThemeDatas::isExistOneColorTheme(parts.at(2));
    }
    CUsedThemeDatas::clearUsedThemeDatas();
    return 0;
}
