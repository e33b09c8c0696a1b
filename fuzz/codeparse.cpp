// The colouring parse of a code file: the input is the file's text. Every
// unit lies inside the text, in order and apart, and holds the text it
// covers (a very long string or comment keeps none). An edit brought in by
// the edit parse leaves the same units as a whole parse of the edited text.
// The input's first two bytes pick the edit.
#include "editor/engine/CLanguageAnalysis.h"
#include "editor/engine/CParserUnitList.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace codeparsefuzz {

using Units = std::vector<std::tuple<int, qint64, qint64>>;

Units checkedUnits(const CParserUnitList& list, const QString& text)
{
    Units out;
    qint64 after = 0;
    for (const CParserUnit& u : list.toList()) {
        if (u.location() < after || u.length() < 0 || u.location() + u.length() > text.size())
            fuzzsupport::fail("a unit lies outside the text or over another");
        const bool long_ = (u.type() == 1 || u.type() == 3) && u.length() > CLanguageAnalysis::kLongTokenUnits;
        if (u.value() != (long_ ? QString() : text.mid(u.location(), u.length())))
            fuzzsupport::fail("a unit's value is not the text it covers");
        after = u.location() + u.length();
        out.emplace_back(u.type(), u.location(), u.length());
    }
    return out;
}

} // namespace codeparsefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace codeparsefuzz;
    if (size < 2 || size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    checkedUnits(list, text);

    // Replaces a piece of the text with one character of it.
    const qint64 at = text.isEmpty() ? 0 : data[0] % (text.size() + 1);
    const qint64 removed = qMin<qint64>(data[1] % 8, text.size() - at);
    const QString put = text.isEmpty() ? QStringLiteral("\"") : text.mid(data[1] % text.size(), 1);
    QString edited = text;
    edited.replace(at, removed, put);
    CLanguageAnalysis::parserEdit(list, edited, at, removed, put.size(),
                                  CLanguageAnalysis::isPlainInToken(QStringView(text).mid(at, removed)));
    CParserUnitList whole;
    CLanguageAnalysis::parseWhole(whole, edited);
    if (checkedUnits(list, edited) != checkedUnits(whole, edited))
        fuzzsupport::fail("an edit's parse differs from a whole parse of the edited text");
    return 0;
}
