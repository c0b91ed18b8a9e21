#pragma once

// "Captured details": what the AI receptionist collected from a caller,
// with the call's outcome badge. A table in wide columns, label above value
// in narrow ones or with large text.

#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace velquin {

class AppLocalizations;

// The entries to show, in the preferred order (known keys first, the rest
// in the data's order), blank values dropped, each with its label and its
// display value.
std::vector<std::pair<QString, QString>>
collectedDataRows(const std::vector<std::pair<QString, QString>>& data, const AppLocalizations& catalogue,
                  const QWidget* context);
// "preferred_contact_time" -> "Preferred contact time".
QString humanizeCollectedKey(const QString& key);

class InboundCollectedDataPanel : public QWidget {
    Q_OBJECT
public:
    InboundCollectedDataPanel(QString outcome, std::vector<std::pair<QString, QString>> collectedData,
                              QWidget* parent = nullptr);
    bool isEmptyPanel() const { return empty_; }
    bool isTable() const { return table_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    bool wantsTable() const;

    QString outcome_;
    std::vector<std::pair<QString, QString>> data_;
    bool empty_ = false;
    bool table_ = false;
    bool built_ = false;
};

} // namespace velquin
