/*
 * Asks the installed provider for the skin on every call, so nothing is cached; without one,
 * defaults apply.
 */
#include "editor/engine/CCodeSkin.h"

namespace {
std::function<CCodeSkin()>& provider()
{
    static std::function<CCodeSkin()> p;
    return p;
}
} // namespace

CCodeSkin CCodeSkin::current()
{
    if (provider())
        return provider()();
    return CCodeSkin();
}

void CCodeSkin::setProvider(std::function<CCodeSkin()> p)
{
    provider() = std::move(p);
}
