// Painted rich rows of a long list: avatars (initials and a picture), a
// leading icon, badges, chips, the time or a chevron, two-line subtitles and
// row actions, in one paged list.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/rich_row_pictures.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Equality looks at the id alone: two entries with the same id and different rows count as equal,
// so a comparison does not notice changed contents. Ids therefore have to be unique within the
// list.
struct Entry {
    QString id;
    RichRow row;
    bool operator==(const Entry& other) const { return id == other.id; }
};

std::vector<Entry> entries(const AppLocalizations& l10n) {
    std::vector<Entry> out;
    // A braced list is evaluated from left to right, so the id is copied out of the row before the
    // row is moved. With the members of Entry in the other order, the id would be read from a row
    // already moved from.
    const auto add = [&out](RichRow row) { out.push_back({row.id, std::move(row)}); };
    const std::vector<RichRowAction> callAndText = {
        {QStringLiteral("call"), icon_glyphs::phone, l10n.commonCall()},
        {QStringLiteral("text"), icon_glyphs::forum, l10n.commonMessage()}};
    {
        RichRow r;
        r.id = QStringLiteral("1");
        // The second value is the picture's key, and this is the one row that names a picture. The
        // loader in buildRichRows does not look at the key.
        r.avatar = RichRowAvatar{QStringLiteral("AL"), QStringLiteral("logo")};
        r.title = QStringLiteral("Ada Lovelace");
        r.emphasized = true;
        r.badges = {{QStringLiteral("3"), RichRowTone::error}};
        r.subtitle = l10n.inboundAgentPresetQuoteDescription();
        r.subtitleLines = 2;
        r.trailing = RichRowTrailing::time;
        r.trailingText = QStringLiteral("09:41");
        r.actions = callAndText;
        add(r);
    }
    {
        RichRow r;
        r.id = QStringLiteral("2");
        r.avatar = RichRowAvatar{QStringLiteral("MA"), QString()};
        // A right-to-left title between Latin initials and a time, to show how the row lays out
        // mixed directions.
        r.title = QStringLiteral("محمد علي");
        // Badges that hold a word pass false as the third value; those that hold a number leave it
        // at its default.
        r.badges = {{l10n.callHistoryStatusMissed(), RichRowTone::error, false}};
        r.subtitle = l10n.callHistoryTypeVoicemail();
        r.chips = {{l10n.jobsFilterPending(), icon_glyphs::calendarBlank}, {l10n.inboundAgentServiceNotes()}};
        r.trailing = RichRowTrailing::time;
        r.trailingText = QStringLiteral("08:15");
        r.actions = callAndText;
        add(r);
    }
    {
        RichRow r;
        r.id = QStringLiteral("3");
        // An icon stands where other rows have an avatar; a row here sets one or the other.
        r.leadingIcon = icon_glyphs::checkboxMarkedOutline;
        r.leadingTone = RichRowTone::tint;
        r.title = l10n.actionItemEditAction();
        r.badges = {{l10n.jobStatusDraft(), RichRowTone::warning, false}};
        r.subtitle = l10n.actionsEmptyGuideBody();
        r.subtitleLines = 2;
        r.subtitleTone = RichRowTone::neutral;
        r.trailing = RichRowTrailing::chevron;
        add(r);
    }
    {
        RichRow r;
        r.id = QStringLiteral("4");
        r.avatar = RichRowAvatar{QString(), QString()};
        r.title = QStringLiteral("+1 415 555 0100");
        r.subtitle = l10n.jobDispositionFailed();
        r.subtitleTone = RichRowTone::error;
        r.trailing = RichRowTrailing::time;
        r.trailingText = QStringLiteral("Mo");
        add(r);
    }
    {
        RichRow r;
        r.id = QStringLiteral("5");
        r.leadingIcon = icon_glyphs::phone;
        r.title = l10n.jobsOverviewTitle();
        // Two badges in one row, a count beside a word, share the line with the title.
        r.badges = {{QStringLiteral("12"), RichRowTone::tint},
                    {l10n.contactUpdated(), RichRowTone::success, false}};
        r.trailing = RichRowTrailing::chevron;
        add(r);
    }
    return out;
}

void buildRichRows(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 16, 0, 16);
    auto* view = new PaginatedListView(page);
    // The list scrolls by itself, so its height is fixed, and the stretch added last takes what is
    // left of the page.
    view->setFixedHeight(560);
    // The one picture here is the brand mark; the others show their initials.
    auto* pictures = new RichRowPictures(
        [](const QString&, std::function<void(QImage)> done) {
            // Any key gets the same image, and done runs before the loader returns, so there is no
            // later answer to wait for. QImage reads SVG through Qt's image format plugin; without
            // that plugin the image is null.
            done(QImage(QStringLiteral(":/assets/brand/velquin_logo.svg")));
        },
        view);
    RichRowDelegate::attach(view->listView(), pictures);
    PagedListAdapter<Entry>::Presenter p;
    // The presenter is how the generic adapter gets at an Entry: one function for its identity,
    // one for the painted row.
    p.id = [](const Entry& e) { return e.id; };
    p.rich = [](const Entry& e) { return e.row; };
    auto* model = new PagedListAdapter<Entry>(std::move(p), view);
    // A request for more rows does nothing, so the list stays as set below.
    model->setLoadMore([] {});
    view->setModel(model);
    PagedListState<Entry> state;
    state.items = entries(l10n);
    // More rows are announced and a load is under way. As no answer ever replaces this state, the
    // list is held in the middle of paging, with its five rows present.
    state.hasMore = true;
    state.isLoading = true;
    model->setState(state);
    column->addWidget(view);
    column->addStretch();
}

const SectionRegistration richRows{QStringLiteral("rich_rows"), buildRichRows};

} // namespace
} // namespace velquin::kit_preview
