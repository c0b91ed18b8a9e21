#include "features/dashboard/actions_list_delegate.h"

#include "core/widgets/paged_list_model.h"
#include "core/widgets/row_offset_list_view.h"
#include "l10n/locale_resolution.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A kept-offsets list of item rows of one contact, painted by the actions
// delegate; built counts the rich rows made (each measure of a row makes one).
struct ContactRows {
    RowOffsetListView view;
    PagedListAdapter<ActionsRow> model{presenter()};
    ActionsListDelegate* delegate = nullptr;
    int built = 0;

    ContactRows() {
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setKeepsRowOffsets(true);
        view.setModel(&model);
        delegate = ActionsListDelegate::attach(
            &view, [this](const QModelIndex& index) { return model.itemAt(index.row()); },
            [](const QString& category) { return category; });
        PagedListState<ActionsRow> state;
        for (int i = 0; i < 12; ++i) {
            ActionResponse item;
            item.type = QStringLiteral("action");
            item.id = QStringLiteral("a%1").arg(i);
            item.title = QStringLiteral("Send the quote to the clinic %1").arg(i);
            item.category = QStringLiteral("Work");
            item.status = QStringLiteral("open");
            item.actor = QStringLiteral("+15550101234");
            ActionsRow row;
            row.id = QStringLiteral("open/") + item.id;
            row.item = item;
            state.items.push_back(std::move(row));
        }
        model.setState(std::move(state));
        // Narrow: the chips wrap, so the contact's chip takes a line of its own.
        view.resize(220, 400);
        view.show();
        QApplication::processEvents();
    }
    PagedListAdapter<ActionsRow>::Presenter presenter() {
        PagedListAdapter<ActionsRow>::Presenter p;
        p.id = [](const ActionsRow& row) { return row.id; };
        p.rich = [this](const ActionsRow& row) {
            ++built;
            return actionsRichRow(&view, lookupAppLocalizations(AppLocale{}), row, ActionsRowLook{});
        };
        return p;
    }
    // The row takes another value in place, as the actions page changes it.
    void change(int r, const std::function<void(ActionsRow&)>& edit) {
        ActionsRow value = *model.itemAt(r);
        delegate->keepSizeOf(model.index(r), value);
        edit(value);
        std::vector<ActionsRow> rows;
        rows.push_back(std::move(value));
        ASSERT_TRUE(model.spliceItems(static_cast<size_t>(r), 1, std::move(rows)));
    }
    int height(int r) const { return view.visualRect(model.index(r)).height(); }
};

// A row that goes back to a value it had (its contact hidden under one
// header and shown under the next) takes the height measured for that value
// without being measured again; a value not seen before, or one seen before
// what the rows show changed, is measured.
TEST(ActionsListDelegateTest, ARowBackAtAValueItHadIsNotMeasuredAgain) {
    ContactRows list;
    const int shown = list.height(5);
    ASSERT_GT(shown, 0);
    const auto contact = [](bool on) { return [on](ActionsRow& row) { row.showContact = on; }; };

    list.built = 0;
    list.change(5, contact(false));
    EXPECT_EQ(list.built, 1) << "a value not seen before";
    const int hidden = list.height(5);
    EXPECT_LT(hidden, shown) << "the contact's chip took a line of its own";

    list.built = 0;
    list.change(5, contact(true));
    list.change(5, contact(false));
    list.change(5, contact(true));
    EXPECT_EQ(list.built, 0) << "each value was seen before";
    EXPECT_EQ(list.height(5), shown);
    EXPECT_EQ(list.view.contentHeight(), 12 * shown);

    list.delegate->forgetKeptSizes();
    list.change(5, contact(false));
    EXPECT_EQ(list.built, 1) << "kept sizes forgotten";
    EXPECT_EQ(list.height(5), hidden);

    list.built = 0;
    list.change(5, [](ActionsRow& row) {
        ActionResponse item = *row.item;
        item.title = QStringLiteral("Call the clinic back");
        row.item = item;
    });
    EXPECT_EQ(list.built, 1) << "a new title";
}

} // namespace
} // namespace velquin
