/*
 * Shows the password rules as a column of icon-and-text rows and presents each row to assistive
 * technology as a single read-only check box. A PasswordValidation comes in through the
 * constructor or setValidation, and refresh() pairs it with the localized texts and writes both
 * into the rows. The accessible side holds no copy: it reads the "met" property and the accessible
 * name that refresh() leaves on each row's box.
 */
#include "features/auth/password_requirements.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/role_label.h"
#include "core/widgets/scrolled_accessibility.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr const char* kRowMark = "passwordRequirementRow";

// A row read as one check box: its name is the rule, its state whether it is met.
class RequirementAccessible : public QAccessibleWidget {
public:
    explicit RequirementAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::CheckBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // Read from the widget on each request, so a language change needs no update here.
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // Until refresh() has set the property, the invalid QVariant reads as false, which means
        // not met.
        s.checked = widget()->property("met").toBool();
        s.readOnly = true;
        return s;
    }
    // Reporting no children hides the icon and the label, so the rule's text is not read a second
    // time below the check box.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* requirementFactory(const QString& className, QObject* object) {
    // The row boxes are plain QWidgets, so the class name alone would match unrelated widgets too;
    // the mark singles out the rows. For anything else a null result declines the object.
    if (className == QLatin1String("QWidget") && object->property(kRowMark).toBool()) {
        return new RequirementAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

// refresh() matches these entries to rows_ by index, so the position decides which row shows a
// rule, and rows_ must not be longer than this array.
std::array<PasswordRequirementRow, 5> passwordRequirementRows(const AppLocalizations& t,
                                                              const PasswordValidation& v) {
    return {{{t.authPasswordRuleMinLength(), v.minLength},
             {t.authPasswordRuleUppercase(), v.uppercase},
             {t.authPasswordRuleLowercase(), v.lowercase},
             {t.authPasswordRuleDigit(), v.digit},
             {t.authPasswordRuleSpecialChar(), v.specialChar}}};
}

PasswordRequirements::PasswordRequirements(PasswordValidation validation, QWidget* parent)
    : QWidget(parent), validation_(validation) {
    // The static initializer runs once per process, at the first construction, so further
    // instances do not install the factory again.
    static const bool installed = [] {
        installAccessibleFactory(requirementFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("auth.passwordRequirements"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace4);
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        row.box = new QWidget(this);
        // Qt caches an object's accessible interface, so the mark has to be set before anyone asks
        // for it.
        row.box->setProperty(kRowMark, true);
        row.box->setObjectName(QStringLiteral("auth.passwordRequirements.%1").arg(i));
        auto* line = new QHBoxLayout(row.box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(DesignTokens::kSpace8);
        row.icon = new AppIconLabel(icon_glyphs::circleOutline, &AppColors::textTertiary,
                                    DesignTokens::kIconSmall, row.box);
        // Starts empty, because the text comes from refresh().
        row.text = new RoleLabel(QString(), &AppTextTheme::bodySmall, &AppColors::textSecondary, row.box);
        row.text->setWordWrap(true);
        line->addWidget(row.icon, 0, Qt::AlignVCenter);
        line->addWidget(row.text, 1);
        column->addWidget(row.box);
    }
    // Comes after the loop because refresh() dereferences the icon, text and box of each row.
    followLocalizationScope(this, [this] { refresh(); });
}

void PasswordRequirements::setValidation(const PasswordValidation& validation) {
    // Equal results stop here. A language change does not pass through this check, as its callback
    // calls refresh() directly.
    if (validation_ == validation) {
        return;
    }
    validation_ = validation;
    refresh();
}

void PasswordRequirements::refresh() {
    const auto shown = passwordRequirementRows(localizationsOrEnglish(this), validation_);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        // Has to be worked out before the setters below overwrite the old values, or it would
        // always be false. If the digit rule goes from unmet to met, the property still says false
        // while shown says true, so that row counts as changed; a new text alone counts as well.
        const bool changed =
            row.box->property("met").toBool() != shown[i].met || row.box->accessibleName() != shown[i].text;
        row.icon->setGlyph(shown[i].met ? icon_glyphs::checkCircleOutline : icon_glyphs::circleOutline);
        row.icon->setRole(shown[i].met ? &AppColors::success : &AppColors::textTertiary);
        row.text->setText(shown[i].text);
        row.text->setRole(shown[i].met ? &AppColors::textPrimary : &AppColors::textSecondary);
        row.box->setProperty("met", shown[i].met);
        row.box->setAccessibleName(shown[i].text);
        if (changed && QAccessible::isActive()) {
            QAccessible::State state;
            // In a state change event this marks which flag changed, not its new value, so it is
            // true even when a rule stops being met. The listener gets the value from state(),
            // which is why the property is set first.
            state.checked = true;
            QAccessibleStateChangeEvent event(row.box, state);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace velquin
