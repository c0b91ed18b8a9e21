// Every control of the kit at rest, hovered, pressed, focused and disabled,
// one row per control. The preview program puts each cell into its state
// once the page is on screen (see kit_preview::markState) and measures the
// focus rings of the focused column.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/text_action.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace velquin::kit_preview {
namespace {

// A recipe rather than a widget: buildStates() calls make once per state, so five copies of a
// control stand on the page together. make must therefore return a new widget on every call.
struct Control {
    QString name;
    // Makes the control; target: the widget that takes the state (a
    // block's tap surface, or the control itself).
    std::function<QWidget*(QWidget* parent, QWidget** target)> make;
    // Filled buttons draw their ring in their own fill for now.
    bool ringPending = false;
};

// The property takes any string, so a misspelt variant still compiles.
QPushButton* button(const QString& text, const char* variant, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

// The order of this list is the order of the rows. The functions run later, in buildStates(), so
// those that need texts hold their own copy of l10n instead of a reference to the argument.
std::vector<Control> controls(const AppLocalizations& l10n) {
    std::vector<Control> all;
    // The trailing true is ringPending. It is set for the filled and the destructive button; the
    // other entries leave it false.
    all.push_back({l10n.commonSave(),
                   [l10n](QWidget* p, QWidget**) { return button(l10n.commonSave(), "filled", p); }, true});
    all.push_back({l10n.commonDelete(),
                   [l10n](QWidget* p, QWidget**) { return button(l10n.commonDelete(), "destructive", p); },
                   true});
    all.push_back({l10n.commonCancel(),
                   [l10n](QWidget* p, QWidget**) { return button(l10n.commonCancel(), "outlined", p); }});
    all.push_back(
        {l10n.commonMore(), [l10n](QWidget* p, QWidget**) { return button(l10n.commonMore(), "text", p); }});
    all.push_back({l10n.commonKeepEditing(), [l10n](QWidget* p, QWidget**) {
                       return new MutedTextButton(l10n.commonKeepEditing(), p);
                   }});
    // retryButton() brings its own text, so there is nothing to capture.
    all.push_back({l10n.commonRetry(), [](QWidget* p, QWidget**) { return retryButton(p); }});
    all.push_back({l10n.commonClose(), [l10n](QWidget* p, QWidget**) {
                       auto* close = new QToolButton(p);
                       close->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
                       close->setIconSize(QSize(24, 24));
                       close->setAutoRaise(true);
                       // An icon of 24 in a square of 48 leaves 12 on each side as room for the
                       // tap.
                       close->setFixedSize(48, 48);
                       // The button shows an icon and no text, so this name is what a screen
                       // reader has to go by.
                       close->setAccessibleName(l10n.commonClose());
                       return close;
                   }});
    all.push_back({l10n.commonPlay(), [](QWidget* p, QWidget**) {
                       auto* s = new PaintedSwitch(p);
                       // Switched on in all five states, so the cells differ by state alone.
                       s->setChecked(true);
                       return s;
                   }});
    // The chip is what goes into the grid, but its capsule takes the state, so it is reported
    // through target. Entries that leave target alone take the state on the widget they return.
    all.push_back({l10n.commonCall(), [l10n](QWidget* p, QWidget** target) {
                       AppChipParams params;
                       params.label = l10n.commonCall();
                       params.icon = icon_glyphs::phone;
                       // Does nothing when tapped; the chip just needs a tap action to be shown as
                       // a control. The same goes for the other empty callbacks in this list.
                       params.onTap = [] {};
                       auto* chip = new AppChip(params, p);
                       *target = chip->capsule();
                       return chip;
                   }});
    all.push_back({l10n.commonSkipForNow(), [l10n](QWidget* p, QWidget**) {
                       auto* action = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::tint,
                                                     8, QAccessible::Button, p);
                       action->setText(l10n.commonSkipForNow());
                       action->setOnTap([] {});
                       return action;
                   }});
    all.push_back({l10n.commonAdvanced(), [l10n](QWidget* p, QWidget**) {
                       AppListTileParams params;
                       params.icon = icon_glyphs::phone;
                       params.title = l10n.commonAdvanced();
                       params.showChevron = true;
                       params.onTap = [] {};
                       auto* tile = new AppListTile(params, p);
                       // The cells are aligned instead of filled, so a widget gets its preferred
                       // width and not that of the column. The minimum keeps the tile from
                       // shrinking to its text; the text field and the tabs below set theirs for
                       // the same reason.
                       tile->setMinimumWidth(180);
                       return tile;
                   }});
    all.push_back({l10n.commonMessage(), [l10n](QWidget* p, QWidget**) {
                       AppCardParams params;
                       params.onTap = [] {};
                       auto* text =
                           new ElidedLabel(l10n.commonMessage(), AppTheme::lightTheme().text.bodyMedium,
                                           &AppColors::textPrimary);
                       return new AppCard(text, params, p);
                   }});
    all.push_back({l10n.commonEmail(), [l10n](QWidget* p, QWidget**) {
                       auto* field = new AppTextField({.label = l10n.commonEmail(), .clearable = true}, p);
                       // The field is clearable, so it gets a text that could be cleared.
                       field->controller()->setText(QStringLiteral("ada@example.com"));
                       field->setMinimumWidth(200);
                       return field;
                   }});
    all.push_back(
        {l10n.commonNext(), [l10n](QWidget* p, QWidget** target) {
             // Two tabs with index 0 selected, which makes the second one the tab at rest.
             auto* tabs = new AppCapsuleTabs(
                 {{l10n.commonNext(), QStringLiteral("a")}, {l10n.commonBack(), QStringLiteral("b")}}, 0,
                 [](int) {}, QMargins(), p);
             tabs->setMinimumWidth(220);
             // The tab that is not selected takes the state.
             const QList<InteractiveSurface*> surfaces = tabs->findChildren<InteractiveSurface*>();
             // With fewer than two surfaces target stays null, and the whole tab bar takes the
             // state instead of an index out of range being read.
             if (surfaces.size() > 1) {
                 *target = surfaces[1];
             }
             return tabs;
         }});
    return all;
}

void buildStates(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    const bool wide = page->width() >= 600;
    // The order decides the cell. Wide pages get one column per state; compact pages show rest and
    // hovered, then pressed and focused, then disabled alone.
    const QList<PreviewState> states = {PreviewState::rest, PreviewState::hovered, PreviewState::pressed,
                                        PreviewState::focused, PreviewState::disabled};
    int row = 0;
    for (const Control& control : controls(l10n)) {
        // Compact pages show two states a line, wide ones all five.
        for (int s = 0; s < states.size(); ++s) {
            // Reset for every cell, or a control that reports no target would mark the one of the
            // cell before.
            QWidget* target = nullptr;
            QWidget* widget = control.make(page, &target);
            markState(target ? target : widget, states[s], control.ringPending);
            if (states[s] == PreviewState::disabled) {
                // Disables the returned widget and not target. Qt passes this on to child widgets,
                // so an inner surface such as the chip's capsule is disabled with it.
                widget->setEnabled(false);
            }
            const int perLine = wide ? static_cast<int>(states.size()) : 2;
            // For the disabled state s is 4. On a compact page 4 / 2 and 4 % 2 put it on the third
            // line, first column; on a wide page 4 / 5 and 4 % 5 put it on the same line, fifth
            // column.
            grid->addWidget(widget, row + s / perLine, s % perLine, Qt::AlignLeading | Qt::AlignVCenter);
        }
        // Five states at two a line fill three lines, so the second control starts at row 3 on a
        // compact page. The 3 is not computed from the list of states: a sixth state would still
        // fit, a seventh would run into the next control.
        row += wide ? 1 : 3;
    }
    // rowCount() is one past the last row in use, so the stretch goes to an empty row and the
    // controls stay together at the top.
    grid->setRowStretch(grid->rowCount(), 1);
}

const SectionRegistration states{QStringLiteral("states"), buildStates};

} // namespace
} // namespace velquin::kit_preview
