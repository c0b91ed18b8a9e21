#pragma once

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {

// One counted message rendered at several counts: 0, 1, 2, a few, many and a large
// number, each beside the text the translation must give.
struct CountRow {
    const char* key;
    QString (*render)(const AppLocalizations&, qint64);
    std::vector<std::pair<qint64, const char*>> cases;
};

inline void expectRows(const AppLocalizations& catalogue, const std::vector<CountRow>& rows) {
    for (const CountRow& row : rows) {
        for (const auto& [count, expected] : row.cases) {
            EXPECT_EQ(row.render(catalogue, count), QString::fromUtf8(expected))
                << catalogue.localeName().toStdString() << " " << row.key << " " << count;
        }
    }
}

} // namespace velquin
