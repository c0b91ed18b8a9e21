#pragma once

#include "core/widgets/screen_base.h"

namespace velquin {

class ElidedLabel;
class SettingsPage;

// "1.4.0 (812)"; the version alone without a build number, empty without a
// version.
QString aboutVersionText(const QString& version, const QString& buildNumber);

// "/settings/about": the application's name and its version.
class AboutScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit AboutScreen(QWidget* parent = nullptr);

    ElidedLabel* nameLabel() const { return name_; }
    // Null while there is no version to show.
    ElidedLabel* versionLabel() const { return version_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();

    SettingsPage* page_ = nullptr;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* version_ = nullptr;
    QString versionText_;
};

} // namespace velquin
