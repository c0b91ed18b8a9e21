#pragma once

// The objective of a call task being drafted: the caption with an Edit
// button, then the text with each "{{key}}" token as an inline chip that
// opens the value's editor. It keeps no state; the host sets new params
// when the values change.

#include <QMap>
#include <QObject>
#include <QString>
#include <QTextObjectInterface>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

namespace velquin {
class AppLocalizations;
class AuthActionButton;
class ElidedLabel;
class InteractiveSurface;
} // namespace velquin

namespace velquin::jobs {

// A piece of the objective: verbatim text, or the chip of a token.
struct GoalBriefRun {
    QString text;
    // Set for a chip: the token's key.
    std::optional<QString> key;
    // The key has no value (absent or empty): the chip shows its label on the soft tint.
    bool missing = false;
    QString tooltip;
    bool operator==(const GoalBriefRun&) const = default;
};
std::vector<GoalBriefRun> goalBriefRuns(const AppLocalizations& l10n, const QString& objective,
                                        const QMap<QString, QString>& values,
                                        const std::function<QString(const QString&)>& labelFor);

struct JobGoalBriefParams {
    QString objective;
    QMap<QString, QString> values;
    std::function<QString(const QString&)> labelFor;
    std::function<void()> onEdit;
    std::function<void(const QString&)> onEditToken;
};

class GoalBriefText;

class JobGoalBrief : public QWidget {
    Q_OBJECT
public:
    explicit JobGoalBrief(JobGoalBriefParams params, QWidget* parent = nullptr);

    void setParams(JobGoalBriefParams params);
    AuthActionButton* editButton() const { return edit_; }
    // The token chips in text order.
    QList<InteractiveSurface*> chips() const;
    // The objective as laid out, chips as their texts.
    QString plainText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshTexts();

    JobGoalBriefParams params_;
    ElidedLabel* caption_;
    AuthActionButton* edit_;
    GoalBriefText* body_;
};

// Reserves each chip's box in the text layout; the chips are widgets over it.
class GoalBriefChipSpace : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit GoalBriefChipSpace(std::function<QSizeF(int chip)> sizeOf, QObject* parent = nullptr)
        : QObject(parent), sizeOf_(std::move(sizeOf)) {}
    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}

private:
    std::function<QSizeF(int chip)> sizeOf_;
};

} // namespace velquin::jobs
