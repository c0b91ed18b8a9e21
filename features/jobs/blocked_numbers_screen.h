#pragma once

// "/settings/blocked-numbers": the numbers the service never calls, with
// adding one by hand and unblocking any.

#include "core/widgets/screen_base.h"
#include "features/jobs/blocked_numbers_rules.h"
#include "features/jobs/job_templates_state.h"
#include "features/settings/settings_page.h"

#include <QPointer>
#include <QWidget>

class QListView;

namespace velquin {
class ApiClient;
class AppTextField;
class ExtendedFab;
template <typename Item> class PagedListAdapter;
} // namespace velquin

namespace velquin::jobs {

struct BlockedNumberInput {
    QString phone; // E.164
    QString note;  // trimmed, may be empty
};

// The add dialog's content: it closes with a BlockedNumberInput only for a
// number the normalizer turned into E.164; otherwise the phone field says why.
class BlockedNumberForm : public QWidget {
    Q_OBJECT
public:
    BlockedNumberForm(const QWidget* context, BlockedNumberNormalizer normalize, QWidget* parent = nullptr);

    AppTextField* phoneField() const { return phone_; }
    AppTextField* noteField() const { return note_; }
    QPushButton* submitButton() const { return submit_; }
    bool submitting() const { return submitting_; }
    void submit();

private:
    QCoro::Task<void> normalizeAndClose(QString phone);
    void setError(std::optional<QString> error);

    BlockedNumberNormalizer normalize_;
    AppTextField* phone_;
    AppTextField* note_;
    QPushButton* submit_;
    bool submitting_ = false;
    bool hasError_ = false;
};

class BlockedNumbersScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit BlockedNumbersScreen(QWidget* parent = nullptr);

    SettingsPage* page() const { return page_; }
    QWidget* body() const { return page_ ? page_->body() : nullptr; }
    ExtendedFab* addButton() const { return fab_; }
    QListView* listView() const { return list_; }
    bool busy() const { return busy_; }
    int entryCount() const;

    QCoro::Task<void> addNumber();
    QCoro::Task<void> unblock(DNCEntry entry);

protected:
    void build() override;
    void retranslate() override { render(); }
    void retheme() override { render(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void setBusy(bool busy);
    void placeFab();
    BlockedNumberNormalizer normalizer();
    // One add or unblock: busy meanwhile, then the list again and the notice.
    QCoro::Task<void> change(bool add, QString phone, QString note, QString done);

    SettingsPage* page_ = nullptr;
    ExtendedFab* fab_ = nullptr;
    QListView* list_ = nullptr;
    QWidget* card_ = nullptr;
    PagedListAdapter<DNCEntry>* model_ = nullptr;
    KeptAsync<std::vector<DNCEntry>> entries_;
    bool busy_ = false;
};

} // namespace velquin::jobs
