#pragma once

#include "core/theme/design_tokens.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace velquin {

enum class AppProvider { google, microsoft, notion, apple };

// The provider an id names ("gmail", " Outlook "), after trimming and lower
// case; nothing for an id outside the known ones.
std::optional<AppProvider> appProviderFromId(const QString& id);
// The provider's logo glyph in the icon font.
char16_t appProviderIcon(AppProvider provider);

// The logo glyph of an outside provider (a generic glyph for an unknown one),
// 24 across in textPrimary. Hidden from accessibility: the row beside it
// names the provider.
class ProviderGlyph : public QWidget {
public:
    static constexpr int kSize = IdentityTokens::providerGlyphSize;

    explicit ProviderGlyph(QString providerId, QWidget* parent = nullptr);

    char16_t glyph() const;
    QSize sizeHint() const override { return QSize(kSize, kSize); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString providerId_;
};

} // namespace velquin
