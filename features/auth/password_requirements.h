#pragma once

#include "core/auth/password_validation.h"

#include <QString>
#include <QWidget>

#include <array>

namespace velquin {

class AppIconLabel;
class AppLocalizations;
class RoleLabel;

// One password rule as the list shows it.
struct PasswordRequirementRow {
    QString text;
    bool met = false;
    bool operator==(const PasswordRequirementRow&) const = default;
};

// The five rules in their fixed order: length, upper case, lower case,
// digit, symbol.
std::array<PasswordRequirementRow, 5> passwordRequirementRows(const AppLocalizations& t,
                                                              const PasswordValidation& validation);

// The live list of the password rules under a new-password field. Each row
// is one element for assistive technology: a check box named by the rule,
// checked when it is met.
class PasswordRequirements : public QWidget {
public:
    explicit PasswordRequirements(PasswordValidation validation = {}, QWidget* parent = nullptr);

    void setValidation(const PasswordValidation& validation);
    const PasswordValidation& validation() const { return validation_; }
    // The row widget of a rule (0 to 4).
    QWidget* row(int index) const { return rows_[static_cast<size_t>(index)].box; }

private:
    struct Row {
        QWidget* box = nullptr;
        AppIconLabel* icon = nullptr;
        RoleLabel* text = nullptr;
    };
    void refresh();

    PasswordValidation validation_;
    std::array<Row, 5> rows_;
};

} // namespace velquin
