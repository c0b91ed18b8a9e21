#pragma once

// The picker of the rented numbers to keep after a change that lowers the
// number slots: one ticked row per number up to the target, then Keep.

#include "core/models/plan_change.h"

#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;

namespace velquin {

class AppLocalizations;
class AuthActionButton;

class NumberKeepSheet : public QWidget {
    Q_OBJECT
public:
    // keep: how many the new plan keeps; none when not known.
    NumberKeepSheet(std::vector<NumberKeepCandidate> candidates, std::optional<qint64> keep,
                    const AppLocalizations& catalogue, QWidget* parent = nullptr);

    // keep limited to 0..candidates: how many the user ticks.
    qint64 target() const;
    QStringList selected() const;
    QCheckBox* rowFor(const QString& id) const;
    AuthActionButton* confirmButton() const { return confirm_; }

private:
    void toggled(const QString& id, bool on);
    void refresh();

    std::vector<NumberKeepCandidate> candidates_;
    std::optional<qint64> keep_;
    QStringList selected_;
    std::vector<QCheckBox*> rows_;
    AuthActionButton* confirm_ = nullptr;
};

} // namespace velquin
