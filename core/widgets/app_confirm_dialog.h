#pragma once

// The ready-made dialogs: a yes/no confirmation, a one-field text prompt,
// and the offer to open the system's settings after a permission was refused.

#include "core/widgets/app_dialog.h"

#include <QPushButton>
#include <QString>

#include <optional>

namespace velquin {

// The dialogs' action buttons: aligned to the end, in the given order, with
// 8 between them; they wrap onto further lines when they do not fit.
class DialogActionRow : public QWidget {
public:
    explicit DialogActionRow(QWidget* parent = nullptr);
    void addButton(QAbstractButton* button);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The button rectangles for a width, in logical order.
    QList<QRect> arrange(int width) const;
    QList<QAbstractButton*> buttons_;
};

// A text button whose label is in textSecondary (the dialogs' cancel).
class MutedTextButton : public QPushButton {
public:
    explicit MutedTextButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The title of a dialog: title-large in textPrimary, a heading for screen readers.
QWidget* dialogTitle(const QString& text, QWidget* parent = nullptr);

// The confirmation's body: title, message, cancel and confirm. The confirm
// button is filled, in the destructive role when destructive; keyboard focus
// starts on confirm, or on cancel when the action is destructive.
QWidget* buildAppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                               const QString& confirmLabel, bool destructive,
                               const std::optional<QString>& cancelText = std::nullopt);

// True only when the confirm button was pressed; a dismissal is false.
// cancelText defaults to the catalogue's "Cancel".
QCoro::Task<bool> showAppConfirmDialog(QWidget* context, QString title, QString message, QString confirmLabel,
                                       bool destructive = false,
                                       std::optional<QString> cancelText = std::nullopt);

// A notice with one button that closes it (the confirmation without cancel).
QWidget* buildAppMessageDialog(QWidget* context, const QString& title, const QString& message,
                               const QString& buttonLabel);
// Completes when the notice is closed, by its button or a dismissal.
QCoro::Task<void> showAppMessageDialog(QWidget* context, QString title, QString message, QString buttonLabel);

// The one-field prompt's body. Confirm is enabled only while the trimmed
// text is not empty and differs from the trimmed initial value; the field
// has focus when the dialog opens and Enter submits.
QWidget* buildAppTextInputDialog(QWidget* context, const QString& title, const QString& label,
                                 const QString& confirmLabel, const QString& initialValue = QString());

// The entered text, trimmed, or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> showAppTextInputDialog(QWidget* context, QString title, QString label,
                                                           QString confirmLabel,
                                                           QString initialValue = QString());

QWidget* buildPermissionSettingsDialog(QWidget* context, const QString& title, const QString& message);

// True only when the user chose to open the settings; opening them is the caller's job.
QCoro::Task<bool> showPermissionSettingsDialog(QWidget* context, QString title, QString message);

} // namespace velquin
