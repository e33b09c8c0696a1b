/*
 * Hands out the code views' settings from a replaceable provider, or the struct's defaults while
 * none is set.
 */
#include "editor/CCodeSettings.h"

namespace {
std::function<CCodeSettings()>& provider()
{
    static std::function<CCodeSettings()> p;
    return p;
}
} // namespace

CCodeSettings CCodeSettings::current()
{
    if (provider())
        return provider()();
    return CCodeSettings();
}

void CCodeSettings::setProvider(std::function<CCodeSettings()> p)
{
    provider() = std::move(p);
}
