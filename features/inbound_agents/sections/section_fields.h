#pragma once

// The pieces the receptionist editor's sections are made of. Every field is
// built once and shown the record's value again after each change; a field
// the user types in keeps its text while it still reads as the stored value,
// so focus, cursor and half-typed separators survive every keystroke.

#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/inbound_agent_sections.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velquin {

class ElidedLabel;

// A text field over one value. canonical turns typed text into the text the
// stored value shows as; show() leaves the field alone while they agree.
class SectionTextField : public AppTextField {
    Q_OBJECT
public:
    SectionTextField(AppTextFieldOptions options, std::function<QString(const QString&)> canonical = {},
                     QWidget* parent = nullptr);
    void show(const QString& value);

private:
    std::function<QString(const QString&)> canonical_;
    QString shown_;
};

// A field of digits only.
SectionTextField* sectionNumberField(const QString& label, std::function<void(const QString&)> onChanged,
                                     std::function<QString(const QString&)> canonical);

// A field with an id: its error comes from the host and a keystroke removes it first.
SectionTextField* sectionErrorField(InboundAgentEditorHost& host, const QString& fieldId,
                                    AppTextFieldOptions options,
                                    std::function<void(const QString&)> onChanged,
                                    std::function<QString(const QString&)> canonical = {});
void showFieldError(InboundAgentEditorHost& host, AppTextField* field, const QString& fieldId);

// A switch row whose value is shown in place.
AppListTile* sectionSwitchRow(const QString& title, std::function<void(bool)> onChanged,
                              std::optional<QString> subtitle = std::nullopt);

// Gives a row its title in place (a change of language).
void setSectionRowTitle(AppListTile* row, const QString& title);

// Small secondary text that wraps.
ElidedLabel* sectionHelperText(const QString& text);
// A text button with a leading glyph, at the start edge.
QPushButton* sectionTextButton(char16_t glyph, const QString& label, std::function<void()> onPressed);
QToolButton* sectionIconButton(char16_t glyph, const QString& tooltip, std::function<void()> onPressed);
// The entry's fields, then a remove button.
QWidget* sectionEntryRow(QWidget* fields, const QString& removeTooltip, std::function<void()> onRemove);

// The line between two entries of a list: 24 high, 1 thick.
class SectionDivider : public QWidget {
    Q_OBJECT
public:
    explicit SectionDivider(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A list of entry rows rebuilt only when their number changes, so typing in
// one keeps its editor; every update reaches each made row in place. A long
// list makes its first rows at once and the rest after it is first painted,
// a batch per turn of the event loop, off the page; they join it together,
// so the page is laid out once for them rather than once per row.
class SectionEntryList : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(int index)>;
    using Update = std::function<void(QWidget* row, int index)>;
    SectionEntryList(Make make, Update update, QWidget* parent = nullptr);
    ~SectionEntryList() override;
    void setCount(int count);
    // Shows the entry again in its row, when the row is made.
    void updateRow(int index);
    int count() const { return count_; }
    // Whether every row is made and on the page.
    bool isComplete() const { return static_cast<int>(rows_.size()) == count_ && !later_; }
    // The first focusable widget after the list: rows that join later are put before it in the focus chain.
    void setFollower(QWidget* follower) { follower_ = follower; }
    // Makes every row not made yet and puts them on the page at once; the
    // focus coming into the list does it, so Tab walks every row.
    void completeNow();

    // Rows made before the first paint.
    static constexpr int kFirstRows = 4;
    // Rows made per turn of the event loop after it.
    static constexpr int kRowsPerBatch = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clearRows();
    void makeRows(QVBoxLayout* into, int upTo);
    void scheduleMore();
    void chainFocus();

    Make make_;
    Update update_;
    QVBoxLayout* column_;
    std::vector<QWidget*> rows_;
    // The rows made after the first paint, until the last of them is made.
    QWidget* later_ = nullptr;
    QMetaObject::Connection focusWatch_;
    int count_ = 0;
    bool scheduled_ = false;
    QPointer<QWidget> follower_;
};

// The pane of a section: a screen, so it can watch providers and own tasks,
// that tells its section when the language changes.
class SectionPane : public ScreenBase {
    Q_OBJECT
public:
    std::function<void()> onRetranslate;

protected:
    void retranslate() override {
        if (onRetranslate) {
            onRetranslate();
        }
    }
};

// The common frame of a section: its pane and the fields that carry an error id.
class ReceptionistSection : public InboundAgentSection {
public:
    explicit ReceptionistSection(InboundAgentEditorHost& host);
    ~ReceptionistSection() override;
    QWidget* widget() override;
    QWidget* field(const QString& fieldId) const override;
    // Builds the fields at the first update, once the pane is placed (so
    // they take the page's language), then shows the record.
    void update(const InboundAgent& agent) final;
    // Shows the record again only when what the section shows changed.
    void edited(const InboundAgent& before, const InboundAgent& after) final;

protected:
    virtual void build() = 0;
    virtual void refresh(const InboundAgent& agent) = 0;
    // Whether everything the section shows reads the same in both copies.
    virtual bool showsSame(const InboundAgent& before, const InboundAgent& after) const = 0;
    // After an edit that changed what it shows; a section with long lists
    // may show again only the entries that changed.
    virtual void refreshEdited(const InboundAgent& before, const InboundAgent& after) {
        (void)before;
        refresh(after);
    }
    AppLocalizations t() const { return localizationsOrEnglish(pane_); }
    void addField(const QString& fieldId, QWidget* field) { fields_[fieldId] = field; }
    // Sets texts from the catalogue now and again at every change of
    // language, for as long as owner lives; the record is shown again after.
    void retext(QObject* owner, std::function<void(const AppLocalizations&)> apply);

    InboundAgentEditorHost& host_;
    QPointer<SectionPane> pane_;
    QVBoxLayout* column_;

private:
    void retranslate();

    bool built_ = false;
    std::map<QString, QPointer<QWidget>> fields_;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const AppLocalizations&)>>> retexts_;
    size_t liveRetexts_ = 0;
};

// The remove button of an entry row made by sectionEntryRow.
QToolButton* sectionEntryRemoveButton(QWidget* row);

// The list with the entry at the index changed or removed; none when the index is gone.
template <typename T, typename Changes>
std::optional<std::vector<T>> withEntryChanged(std::vector<T> list, int index, const Changes& change) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return std::nullopt;
    }
    list[index] = list[index].copyWith(change);
    return list;
}
template <typename T> std::optional<std::vector<T>> withoutEntry(std::vector<T> list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return std::nullopt;
    }
    list.erase(list.begin() + index);
    return list;
}

// Takes every item out of the layout; its widgets leave the tree at once.
void clearSectionLayout(QLayout* layout);

// A vertical stack without margins.
QVBoxLayout* sectionColumn(QWidget* widget, int spacing = 0);

} // namespace velquin
