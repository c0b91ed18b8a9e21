#pragma once

#include "core/widgets/screen_base.h"

#include <vector>

namespace velquin {

class SettingsPage;

// One library package the program links, with its copyright file as the
// package ships it.
struct ThirdPartyLicense {
    const char* package;
    const char* version;
    const char* text;
};

// Every linked package, in name order, gathered when the program was built.
const std::vector<ThirdPartyLicense>& thirdPartyLicenses();

// "/settings/about/licenses": the application's name, version and
// copyright line over one panel per linked library with its licence text.
class LicensesScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit LicensesScreen(QWidget* parent = nullptr);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();

    SettingsPage* page_ = nullptr;
};

} // namespace velquin
