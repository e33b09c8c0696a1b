#pragma once
#include "foundation/ui/CUseOpForCheckBase.h"

#include <QString>
#include <QStringList>

#include <functional>

// The address of the maker's products page on the product web site, that the
// browser's new tabs open.
class CUseOpForCheckWebMain : public CUseOpForCheckBase {
public:
    // Null when the remote settings turn the web products page off;
    // otherwise the page for the interface language on one of the product
    // hosts, picked at random.
    static QString getTheWebUrl();
    // The hosts the page is served from.
    static QStringList productHosts();
    // Replaces the random pick (takes the number of hosts, answers an index);
    // an empty function puts the random one back.
    static void setPickForTesting(std::function<int(int count)> pick);
};
