#pragma once

#include "core/widgets/screen_base.h"

#include <QString>

namespace velquin {

// "/splash": the logo and a progress ring while the start decides where the
// session goes; it then replaces itself with that screen.
class SplashScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

protected:
    void build() override;
    void retranslate() override;

private:
    void bootstrap();

    QWidget* progress_ = nullptr;
    QString startedAt_;
};

// Binds "/splash" to its screen.
void registerSplashScreen();

} // namespace velquin
