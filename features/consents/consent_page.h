#pragma once

// The shape every consent screen shares: a heading over a scrolling body
// with the actions pinned below it, the card of statements with its one
// check box, and the check-box row itself. They keep no state: the owning
// screen passes the ticks, the handlers and the busy flag in.

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppCard;
class AuthButtonSpinner;
class ElidedLabel;

struct ConsentCheckboxTileParams {
    QString label;
    bool ticked = false;
    // Without a handler the row and its box are disabled.
    std::function<void(bool)> onChanged;
    // A badge under the label ("Updated").
    std::optional<QString> subtitle;
};

class ConsentCheckboxTile : public QWidget {
    Q_OBJECT
public:
    explicit ConsentCheckboxTile(ConsentCheckboxTileParams params = {}, QWidget* parent = nullptr);
    void setParams(ConsentCheckboxTileParams params);
    const ConsentCheckboxTileParams& params() const { return params_; }

    QCheckBox* box() const { return box_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void apply();
    void report(bool value);

    ConsentCheckboxTileParams params_;
    QCheckBox* box_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
};

struct ConsentStatementsCardParams {
    QStringList statements;
    QString checkboxLabel;
    bool ticked = false;
    std::function<void(bool)> onChanged;
};

// A grouped card: the statements, each its own paragraph, then the check box.
class ConsentStatementsCard : public QWidget {
    Q_OBJECT
public:
    explicit ConsentStatementsCard(ConsentStatementsCardParams params = {}, QWidget* parent = nullptr);
    void setParams(ConsentStatementsCardParams params);

    ConsentCheckboxTile* tile() const { return tile_; }
    QList<ElidedLabel*> statementLabels() const { return statements_; }

private:
    void apply();

    ConsentStatementsCardParams params_;
    QVBoxLayout* statementColumn_;
    QList<ElidedLabel*> statements_;
    ConsentCheckboxTile* tile_;
};

// A filled button that shows the small busy spinner instead of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& label = QString(), QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return label_; }
    // Busy withdraws the action: the button is disabled and spins.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    AuthButtonSpinner* spinner() const { return spinner_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();
    QString label_;
    bool busy_ = false;
    AuthButtonSpinner* spinner_;
};

struct ConsentPageParams {
    // The page header; the legal consent screen has none.
    QWidget* header = nullptr;
    QString title;
    QString intro;
    QList<QWidget*> body;
    QList<QWidget*> actions;
};

class ConsentPage : public QWidget {
    Q_OBJECT
public:
    explicit ConsentPage(ConsentPageParams params, QWidget* parent = nullptr);

    void setTitle(const QString& title, const QString& intro);
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* introLabel() const { return intro_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* actionBar() const { return bar_; }

private:
    ElidedLabel* title_;
    ElidedLabel* intro_;
    QScrollArea* scroll_;
    QWidget* bar_;
};

} // namespace velquin
