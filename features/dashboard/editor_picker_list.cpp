/*
 * Shows the names of a provider as rows to pick from. The constructor only stores its settings and
 * makes the column; build() starts the watch and draws the current value, and render() then swaps
 * the whole body for an error view, placeholders or rows. The provider is held by reference, so it
 * must outlive the list.
 */
#include "features/dashboard/editor_picker_list.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/settings/settings_placeholders.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kPlaceholderAvatar = 28;
constexpr int kCheckSize = 20;

} // namespace

EditorPickerList::EditorPickerList(const FutureProvider<QStringList>& provider, Rows rows, Decorate decorate,
                                   bool placeholderCircle, RecoveryText errorTitle, QWidget* parent)
    : ScreenBase(parent), provider_(provider), rows_(std::move(rows)), decorate_(std::move(decorate)),
      placeholderCircle_(placeholderCircle), errorTitle_(std::move(errorTitle)) {
    setObjectName(QStringLiteral("editorPicker"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void EditorPickerList::build() {
    watch(provider_, [this](const AsyncValue<QStringList>& value) { render(value); });
    // Draws what the provider holds now, without waiting for its next change.
    if (ProviderContainer* c = container()) {
        render(c->read(provider_));
    }
}

void EditorPickerList::render(const AsyncValue<QStringList>& value) {
    // deleteLater() acts only once control returns to the event loop, so the old body is hidden
    // first and does not show beside the new one. The delay also lets a retry handler inside the
    // old body finish.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // The error is tested first, so it wins even if an older list is still present.
    if (value.hasError()) {
        shown_ = Body::failed;
        ProviderContainer* c = container();
        const FutureProvider<QStringList>* provider = &provider_;
        body_ = new RecoveryErrorView(
            value.error,
            [c, provider] {
                if (c) {
                    c->invalidate(*provider);
                }
            },
            errorTitle_, std::nullopt, QMargins(16, 16, 16, 16), this);
    } else if (!value.value) {
        // No error and no value means still loading. An empty list is a value and goes to the rows
        // branch.
        shown_ = Body::loading;
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            QWidget* lead = placeholderCircle_ ? new SkeletonCircle(kPlaceholderAvatar) : nullptr;
            column->addWidget(new PlaceholderListRow(lead, true));
        }
        body_ = new SettingsPlaceholder(rows, this);
    } else {
        shown_ = Body::rows;
        body_ = new QWidget(this);
        auto* column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const EditorPickerRow& row : rows_(*value.value)) {
            AppListTileParams p;
            p.title = row.title;
            p.subtitle = row.subtitle;
            if (decorate_) {
                decorate_(row, p);
            }
            // Runs after decorate_, so on the current row the check mark replaces any trailing
            // widget set there.
            if (row.current) {
                p.trailing =
                    new KitGlyph(icon_glyphs::check, kCheckSize, [](const AppColors& c) { return c.tint; });
            }
            p.selected = row.current;
            // Copied because the row entries are gone by the time of a tap.
            const QString chosen = row.value;
            QPointer<QWidget> self(this);
            p.onTap = [self, chosen] {
                if (self) {
                    closeAppModal(self, chosen);
                }
            };
            auto* tile = new AppListTile(std::move(p), body_);
            tile->setObjectName(QStringLiteral("editorPicker.row"));
            tile->setProperty("pickerValue", chosen);
            column->addWidget(tile);
        }
    }
    column_->addWidget(body_);
    updateGeometry();
}

} // namespace velquin
